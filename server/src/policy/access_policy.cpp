/*
 * Decides, per caller and table, which rows may be read and which writes are accepted.
 * Administrators pass every check. Anonymous callers get no rows and no writes. Other signed-in
 * users follow the per-table rules from studentRules. rowFilter turns a rule into an SQL predicate
 * with binds, and canRead applies the same rule to one JSON row. columnExpression hides the answer
 * key, while checkInsert and checkUpdate judge written rows and throw the privilege error when
 * they refuse.
 */
#include "policy/access_policy.h"

#include "core/timestamp.h"
#include "db/schema_catalog.h"
#include "db/sqlite_connection.h"
#include "http/api_error.h"
#include "integrity/exam_integrity.h"

#include <set>

namespace qmc::server {
namespace {

// Sets how far a non-administrator's reads of a table reach: all rows, rows whose owner column
// holds their id, questions of exams assigned to them, or answers of their own test attempts.
// Nothing allows no rows.
enum class ReadRule { Nothing, Everything, OwnColumn, AssignedExam, OwnAttempt };

struct StudentRules
{
    ReadRule read = ReadRule::Nothing;
    std::string ownerColumn; // for OwnColumn
    bool mayUpdateOwn = false;
    bool mayDeleteOwn = false;
};

// What a signed-in, non-administrator user may do, table by table. Administrators may do
// everything; anonymous callers nothing.
StudentRules studentRules(const std::string &table)
{
    static const std::set<std::string> readableByAll = {"exams", "test_series", "test_series_questions",
        "notifications", "banners", "useful_links", "study_materials",
        // the leaderboards rank every student's results and attempts
        "exam_results", "student_test_attempts"};
    if (readableByAll.count(table))
        return {ReadRule::Everything, {}, false, false};
    // Students see and may update only their own profile row, and checkUpdate narrows what may
    // change; they never delete it.
    if (table == "students")
        return {ReadRule::OwnColumn, "id", true, false};
    if (table == "exam_students" || table == "exam_answers")
        return {ReadRule::OwnColumn, "student_id", false, false};
    // Device rows are the only rows a student may also delete, and only their own.
    if (table == "user_devices")
        return {ReadRule::OwnColumn, "user_id", true, true};
    if (table == "questions")
        return {ReadRule::AssignedExam, {}, false, false};
    if (table == "student_test_answers")
        return {ReadRule::OwnAttempt, {}, false, false};
    // Any table not named here is closed to students: no reads, updates or deletes.
    return {};
}

std::string quoted(const std::string &identifier)
{
    return "\"" + identifier + "\"";
}

// A missing or non-string value reads as an empty string.
std::string textOf(const boost::json::object &row, const char *key)
{
    auto *value = row.if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string {};
}

bool isTrue(const boost::json::object &row, const char *key)
{
    auto *value = row.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

bool isFalseOrAbsent(const boost::json::object &row, const char *key)
{
    auto *value = row.if_contains(key);
    // Treats missing, null and false alike, so a new profile may leave the flag out or send it as
    // false.
    return !value || value->is_null() || (value->is_bool() && !value->get_bool());
}

bool exists(SqliteConnection &connection, const std::string &sql, const std::vector<SqlValue> &binds)
{
    return !connection.query(sql, binds).empty();
}

// A student may write a result only for an exam assigned to them that has started and not
// ended (give or take the grace), and only once.
bool resultAccepted(
    SqliteConnection &connection, const std::string &examId, const std::string &studentId, SystemTime now)
{
    // The window runs from the exam's start to 60 seconds after its end. For an end of 10:00:00, a
    // write at 10:00:45 compares 09:59:45 and passes, while one at 10:01:01 fails.
    return exists(connection,
        "SELECT 1 FROM exam_students s JOIN exams e ON e.id = s.exam_id "
        "WHERE s.exam_id = ? AND s.student_id = ? AND e.start_datetime <= ? AND e.end_datetime >= ?",
        {examId, studentId, formatPgInstant(now), formatPgInstant(now - kExamSubmitGrace)});
}

// The answers of an attempt come in one request right after its result. Later answers could
// be written with the answer key in view, so they are refused.
bool answersAccepted(
    SqliteConnection &connection, const std::string &examId, const std::string &studentId, SystemTime now)
{
    // Answers pass only while the result is still accepted, that result was written within the
    // last 30 seconds, and no answers exist yet for this exam and student. All answers therefore
    // arrive in one batch.
    return resultAccepted(connection, examId, studentId, now)
        && exists(connection, "SELECT 1 FROM exam_results WHERE exam_id = ? AND student_id = ? AND created_at >= ?",
            {examId, studentId, formatPgInstant(now - kAnswerWindow)})
        && !exists(connection, "SELECT 1 FROM exam_answers WHERE exam_id = ? AND student_id = ?", {examId, studentId});
}

} // namespace

SqlFragment AccessPolicy::rowFilter(const Caller &caller, const TableDef &table, TableOperation operation) const
{
    // The predicates "1" and "0" are SQL constants meaning all rows and no rows.
    if (caller.isAdmin())
        return {"1", {}};
    if (caller.isAnonymous())
        return {"0", {}};
    auto rules = studentRules(table.name);
    auto owned = [&]() {
        return SqlFragment {quoted(table.name) + "." + quoted(rules.ownerColumn) + " = ?", {caller.userId}};
    };
    switch (operation) {
    case TableOperation::Select:
        switch (rules.read) {
        case ReadRule::Nothing:
            return {"0", {}};
        case ReadRule::Everything:
            return {"1", {}};
        case ReadRule::OwnColumn:
            return owned();
        case ReadRule::AssignedExam:
            return {"\"questions\".\"exam_id\" IN (SELECT exam_id FROM exam_students WHERE student_id = ?)",
                {caller.userId}};
        case ReadRule::OwnAttempt:
            return {"\"student_test_answers\".\"attempt_id\" IN "
                    "(SELECT id FROM student_test_attempts WHERE student_id = ?)",
                {caller.userId}};
        }
        break;
    case TableOperation::Update:
        return rules.mayUpdateOwn ? owned() : SqlFragment {"0", {}};
    case TableOperation::Delete:
        return rules.mayDeleteOwn ? owned() : SqlFragment {"0", {}};
    // Inserts get no row filter; checkInsert judges whether a new row is acceptable.
    case TableOperation::Insert:
        break;
    }
    return {"0", {}};
}

SqlFragment AccessPolicy::columnExpression(
    const Caller &caller, const TableDef &table, const ColumnDef &column, SystemTime now) const
{
    auto plain = SqlFragment {quoted(table.name) + "." + quoted(column.name), {}};
    // Only the answer key column of questions is rewritten, and only for non-administrators. Every
    // other column reads as itself.
    if (caller.isAdmin() || table.name != "questions" || column.name != "correct_option")
        return plain;
    // The answer key of an exam opens to a student once the exam is over, or once their
    // attempt is complete: a result with its answers, or a result older than the answer window.
    return {"CASE WHEN EXISTS (SELECT 1 FROM exams e WHERE e.id = \"questions\".\"exam_id\" AND e.end_datetime <= ?) "
            "OR EXISTS (SELECT 1 FROM exam_results r WHERE r.exam_id = \"questions\".\"exam_id\" "
            "AND r.student_id = ? AND (r.created_at <= ? OR EXISTS (SELECT 1 FROM exam_answers a "
            "WHERE a.exam_id = r.exam_id AND a.student_id = r.student_id))) "
            "THEN \"questions\".\"correct_option\" ELSE '' END",
        {formatPgInstant(now - kExamSubmitGrace), caller.userId, formatPgInstant(now - kAnswerWindow)}};
}

void AccessPolicy::checkInsert(const Caller &caller, const TableDef &table, const boost::json::object &row,
    SqliteConnection &connection, SystemTime now) const
{
    if (caller.isAdmin())
        return;
    bool allowed = false;
    const auto &uid = caller.userId;
    if (caller.isSignedIn()) {
        const auto &name = table.name;
        if (name == "students") {
            auto *role = row.if_contains("role");
            // A student may create only their own profile: unverified, unbanned, and with no role
            // or the student role. For example, sending "is_verified": true is refused.
            bool roleUnset = !role || role->is_null() || (role->is_string() && role->get_string() == "student");
            allowed = textOf(row, "id") == uid && isFalseOrAbsent(row, "is_verified")
                && isFalseOrAbsent(row, "is_banned") && roleUnset;
        } else if (name == "user_devices") {
            allowed = textOf(row, "user_id") == uid;
        } else if (name == "exam_results") {
            allowed = textOf(row, "student_id") == uid && resultAccepted(connection, textOf(row, "exam_id"), uid, now);
        } else if (name == "exam_answers") {
            allowed = textOf(row, "student_id") == uid && answersAccepted(connection, textOf(row, "exam_id"), uid, now);
        } else if (name == "student_test_attempts") {
            allowed = textOf(row, "student_id") == uid;
        } else if (name == "student_test_answers") {
            // A test answer is accepted only for an attempt that exists and belongs to the caller;
            // ownership comes from the attempt row.
            allowed = exists(connection, "SELECT 1 FROM student_test_attempts WHERE id = ? AND student_id = ?",
                {textOf(row, "attempt_id"), uid});
        }
    }
    // Anonymous callers, tables with no rule above and failed checks all end here.
    if (!allowed)
        throw insufficientPrivilege(caller.isAnonymous(), table.name);
}

void AccessPolicy::checkUpdate(const Caller &caller, const TableDef &table, const boost::json::object &oldRow,
    const boost::json::object &newRow) const
{
    if (caller.isAdmin())
        return;
    bool allowed = false;
    if (caller.isSignedIn()) {
        if (table.name == "students") {
            // A student may ban themself (the strict exam does), and nothing else.
            allowed = textOf(newRow, "id") == caller.userId;
            // Every catalog column is compared, and any difference other than is_banned turning
            // true refuses the update. So false to true passes, but true to false or a changed
            // full_name does not.
            for (const auto &column : table.columns) {
                auto *before = oldRow.if_contains(column.name);
                auto *after = newRow.if_contains(column.name);
                bool same = (!before && !after) || (before && after && *before == *after);
                if (same)
                    continue;
                if (column.name != "is_banned" || !isTrue(newRow, "is_banned"))
                    allowed = false;
            }
        } else if (table.name == "user_devices") {
            // Only the new row's owner is checked, so a device cannot be handed to another user.
            allowed = textOf(newRow, "user_id") == caller.userId;
        }
    }
    if (!allowed)
        throw insufficientPrivilege(caller.isAnonymous(), table.name);
}

bool AccessPolicy::embedsBypassRowFilter(const Caller &caller, const TableDef &table) const
{
    return caller.isSignedIn() && !caller.isAdmin() && table.name == "students";
}

StoredRow AccessPolicy::projectEmbedded(const Caller &caller, const TableDef &table, StoredRow row) const
{
    if (caller.isAdmin() || table.name != "students" || storedText(row, "id") == caller.userId)
        return row;
    // Another student's profile is reduced to id and full_name; keys missing from the row stay
    // missing.
    StoredRow visible;
    for (const char *key : {"id", "full_name"}) {
        if (auto it = row.find(key); it != row.end())
            visible.insert(*it);
    }
    return visible;
}

bool AccessPolicy::canRead(
    const Caller &caller, const std::string &table, const boost::json::object &row, SqliteConnection &connection) const
{
    if (caller.isAdmin())
        return true;
    // An administrator passes before the table is looked up. For anyone else, an unknown table
    // name is unreadable.
    if (caller.isAnonymous() || !SchemaCatalog::instance().table(table))
        return false;
    auto rules = studentRules(table);
    // Mirrors the Select predicates of rowFilter for one committed row, using lookups where
    // rowFilter uses subqueries.
    switch (rules.read) {
    case ReadRule::Nothing:
        return false;
    case ReadRule::Everything:
        return true;
    case ReadRule::OwnColumn:
        return textOf(row, rules.ownerColumn.c_str()) == caller.userId;
    case ReadRule::AssignedExam:
        return exists(connection, "SELECT 1 FROM exam_students WHERE exam_id = ? AND student_id = ?",
            {textOf(row, "exam_id"), caller.userId});
    case ReadRule::OwnAttempt:
        return exists(connection, "SELECT 1 FROM student_test_attempts WHERE id = ? AND student_id = ?",
            {textOf(row, "attempt_id"), caller.userId});
    }
    return false;
}

} // namespace qmc::server
