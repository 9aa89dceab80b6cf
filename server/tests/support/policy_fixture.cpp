/*
 * Creates a fresh SQLite database inside a temporary directory, migrates it, and seeds it with a
 * small set of students, exams, questions, assignments, results, answers, a test series with one
 * attempt, one device and one notification. Seeded times are placed around the current clock, so
 * exams "open" and "other" are running and "future" has not started yet. The select, insert,
 * update and remove helpers run the server's RowReader and RowWriter under a given Caller and the
 * fixture's AccessPolicy, which lets tests check policy outcomes without HTTP. The write helpers
 * then project their rows through a reader for the same caller, and they report an ApiError as an
 * Outcome status and code instead of throwing. exec and count run raw SQL with no policy at all.
 */
#include "policy_fixture.h"

#include "core/timestamp.h"
#include "db/migrations.h"
#include "db/schema_catalog.h"
#include "http/api_error.h"
#include "http/query_params.h"
#include "rest/rest_query.h"
#include "rest/row_reader.h"
#include "rest/row_writer.h"

#include <boost/json/parse.hpp>

namespace qmc::server::testing {

PolicyFixture::PolicyFixture()
{
    // The file lives inside m_dir. The header declares m_dir before m_database, so the directory
    // exists before the database opens and is removed only after the database is destroyed.
    auto path = (m_dir.path() / "qmc.sqlite3").string();
    {
        // The migration connection is closed at the end of this block, before Database opens the
        // same file.
        SqliteConnection migrator(path, false);
        applyMigrations(migrator);
    }
    m_database = std::make_unique<Database>(path, 2);
    // All seeded instants come from one clock reading: created is now minus 2 h, past is minus 1
    // h, future is plus 1 h and later is plus 2 h. So an exam spanning past to future is running
    // now, and one spanning future to later has not begun.
    auto now = nowUtc();
    auto past = formatPgInstant(now - std::chrono::hours(1));
    auto future = formatPgInstant(now + std::chrono::hours(1));
    auto later = formatPgInstant(now + std::chrono::hours(2));
    auto created = formatPgInstant(now - std::chrono::hours(2));
    // Alice and bob are verified and unbanned; kabir is unverified, banned, and has a NULL address
    // and date of birth.
    exec("INSERT INTO students (id, full_name, email, phone, address, dob, is_verified, is_banned, role, created_at) "
         "VALUES "
         "('alice', 'Alice A', 'alice@test.local', '+911111111111', 'Alice Street', '2007-01-01T00:00:00.000', 1, 0, "
         "'student', '"
        + created
        + "'),"
          "('bob', 'Bob B', 'bob@test.local', '+912222222222', 'Bob Street', '2007-02-02T00:00:00.000', 1, 0, "
          "'student', '"
        + created
        + "'),"
          "('kabir', 'Kabir K', 'kabir@test.local', '+913333333333', NULL, NULL, 0, 1, 'student', '"
        + created + "')");
    // created_by is 'admin-id', the same id that admin() gives its Caller.
    exec("INSERT INTO exams (id, title, start_datetime, end_datetime, created_by, security_level, created_at) VALUES "
         "('open', 'Open', '"
        + past + "', '" + future + "', 'admin-id', 'strict', '" + created
        + "'),"
          "('future', 'Future', '"
        + future + "', '" + later + "', 'admin-id', 'none', '" + created
        + "'),"
          "('other', 'Other', '"
        + past + "', '" + future + "', 'admin-id', 'none', '" + created + "')");
    // The stored keys are q1 → A and q2 → B for exam open, and q3 → C for exam other.
    exec("INSERT INTO questions (id, exam_id, question_text, option_a, option_b, option_c, option_d, correct_option, "
         "created_at) VALUES ('q1', 'open', 'One?', 'a', 'b', 'c', 'd', 'A', '"
        + created
        + "'),"
          "('q2', 'open', 'Two?', 'a', 'b', 'c', 'd', 'B', '"
        + created
        + "'),"
          "('q3', 'other', 'Three?', 'a', 'b', 'c', 'd', 'C', '"
        + created + "')");
    // Alice is assigned to open and future; bob is assigned to open and other. Alice is therefore
    // not assigned to other.
    exec("INSERT INTO exam_students (id, exam_id, student_id, created_at) VALUES "
         "('as1', 'open', 'alice', '"
        + created + "'), ('as2', 'open', 'bob', '" + created
        + "'),"
          "('as3', 'future', 'alice', '"
        + created + "'), ('as4', 'other', 'bob', '" + created + "')");
    // Bob's 50 matches his answers below: one of two correct gives 1/2 = 50.
    exec("INSERT INTO exam_results (id, exam_id, student_id, score_percentage, created_at) VALUES "
         "('r1', 'open', 'bob', 50, '"
        + created + "')");
    exec("INSERT INTO exam_answers (id, exam_id, student_id, question_id, selected_option, is_correct, created_at) "
         "VALUES ('a1', 'open', 'bob', 'q1', 'A', 1, '"
        + created + "'), ('a2', 'open', 'bob', 'q2', 'C', 0, '" + created + "')");
    exec("INSERT INTO test_series (id, title, duration_minutes, security_mode, created_at) VALUES "
         "('ts', 'Series', 30, 'none', '"
        + created + "')");
    exec(
        "INSERT INTO test_series_questions (id, test_series_id, question_text, option_a, option_b, option_c, option_d, "
        "correct_option, created_at) VALUES ('tq1', 'ts', 'Q?', 'a', 'b', 'c', 'd', 'C', '"
        + created + "')");
    exec("INSERT INTO student_test_attempts (id, test_series_id, student_id, score, total_questions, correct_answers, "
         "wrong_answers, time_taken_seconds, submitted_at) VALUES ('att', 'ts', 'bob', 1, 1, 1, 0, 30, '"
        + created + "')");
    exec("INSERT INTO student_test_answers (id, attempt_id, question_id, selected_option, is_correct, created_at) "
         "VALUES ('ta1', 'att', 'tq1', 'C', 1, '"
        + created + "')");
    // This device row and the notification use fixed literal timestamps that do not depend on the
    // clock.
    exec("INSERT INTO user_devices (id, user_id, fcm_token, last_active_at, created_at) VALUES "
         "('d1', 'bob', 'tok-bob', '2026-01-01T10:00:00.000', '"
        + created + "')");
    exec("INSERT INTO notifications (id, title, message, created_at) VALUES ('n1', 'Hi', 'There', "
         "'2026-01-01T10:00:00.000')");
}

// Only "anon" and "admin" are special. Any other name becomes a user Caller with that id, even
// when no student row exists for it, as with "carol" in the tests.
Caller PolicyFixture::byName(const std::string &name)
{
    if (name == "anon")
        return anonymous();
    if (name == "admin")
        return admin();
    return user(name);
}

// Runs raw SQL in a write transaction with no policy applied. Errors propagate to the test rather
// than becoming an Outcome.
void PolicyFixture::exec(const std::string &sql)
{
    m_database->write([&](WriteTransaction &transaction) { transaction.connection().exec(sql); });
}

// Expects the first column of the first row to hold an int64. at() throws on an empty result, and
// std::get throws if the value has another type.
std::int64_t PolicyFixture::count(const std::string &sql)
{
    return m_database->read(
        [&](SqliteConnection &connection) { return std::get<std::int64_t>(connection.query(sql).at(0).at(0)); });
}

// The query is parsed like a URL query string. The table name must exist in SchemaCatalog because
// the lookup is dereferenced without a check. Unlike the write helpers, errors here are not
// captured.
boost::json::array PolicyFixture::select(const Caller &caller, const std::string &table, const std::string &query)
{
    return m_database->read([&](SqliteConnection &connection) {
        RowReader reader(connection, caller, m_policy, nowUtc());
        return reader.select(*SchemaCatalog::instance().table(table), parseRestQuery(QueryParams::parse(query)), false)
            .rows;
    });
}

namespace {

// On success the status stays 200 and rows holds the result. An ApiError leaves rows empty and
// copies its status and code. Any other exception escapes to the test.
template<typename F>
PolicyFixture::Outcome capture(F &&work)
{
    PolicyFixture::Outcome outcome;
    try {
        outcome.rows = work();
    } catch (const ApiError &error) {
        outcome.status = error.status;
        outcome.code = error.code;
    }
    return outcome;
}

} // namespace

// json may be a single object or an array. A single object is wrapped into a one-element array.
// Only resolution "merge-duplicates" changes the conflict handling; any other string keeps the
// InsertOptions default.
PolicyFixture::Outcome PolicyFixture::insert(const Caller &caller, const std::string &table, const std::string &json,
    const std::string &query, const std::string &resolution)
{
    return capture([&] {
        return m_database->write([&](WriteTransaction &transaction) {
            RowWriter writer(transaction, caller, m_policy, nowUtc());
            auto parsed = parseRestQuery(QueryParams::parse(query));
            InsertOptions options;
            options.columns = parsed.columns;
            options.onConflict = parsed.onConflict;
            if (resolution == "merge-duplicates")
                options.resolution = ConflictResolution::MergeDuplicates;
            auto value = boost::json::parse(json);
            auto rows = value.is_array() ? value.as_array() : boost::json::array {value};
            auto result = writer.insert(*SchemaCatalog::instance().table(table), rows, options);
            // The reader uses the transaction's own connection, so it sees the rows just written
            // before the transaction ends, and it projects them as this caller may see them.
            RowReader reader(transaction.connection(), caller, m_policy, nowUtc());
            return reader.project(*SchemaCatalog::instance().table(table), result.rows, {});
        });
    });
}

// json must be an object: as_object throws a non-ApiError otherwise, and that escapes capture.
// Only the filters of the query are used; its columns and on_conflict are ignored.
PolicyFixture::Outcome PolicyFixture::update(
    const Caller &caller, const std::string &table, const std::string &json, const std::string &query)
{
    return capture([&] {
        return m_database->write([&](WriteTransaction &transaction) {
            RowWriter writer(transaction, caller, m_policy, nowUtc());
            auto parsed = parseRestQuery(QueryParams::parse(query));
            auto result = writer.update(
                *SchemaCatalog::instance().table(table), boost::json::parse(json).as_object(), parsed.filters);
            RowReader reader(transaction.connection(), caller, m_policy, nowUtc());
            return reader.project(*SchemaCatalog::instance().table(table), result.rows, {});
        });
    });
}

// Returns the rows the writer reports as removed, projected for the caller, so a filter matching
// only hidden rows yields 200 with no rows.
PolicyFixture::Outcome PolicyFixture::remove(const Caller &caller, const std::string &table, const std::string &query)
{
    return capture([&] {
        return m_database->write([&](WriteTransaction &transaction) {
            RowWriter writer(transaction, caller, m_policy, nowUtc());
            auto parsed = parseRestQuery(QueryParams::parse(query));
            auto result = writer.remove(*SchemaCatalog::instance().table(table), parsed.filters);
            RowReader reader(transaction.connection(), caller, m_policy, nowUtc());
            return reader.project(*SchemaCatalog::instance().table(table), result.rows, {});
        });
    });
}

} // namespace qmc::server::testing
