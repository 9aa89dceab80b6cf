/*
 * Parameterized tables check, through PolicyFixture, that each role sees the expected number of
 * rows and gets the expected write result. Each case builds a new fixture, so writes never leak
 * between cases. A refused read shows up as fewer rows, not an error. Refused writes answer 401
 * for anonymous callers and 403 otherwise, with code 42501, while updates or deletes aimed at rows
 * the caller cannot see succeed with zero rows. The remaining tests follow scoring against the
 * stored key, masking of the key until an attempt is complete, embedded student projections,
 * all-or-nothing bulk inserts, cascading deletes and upsert conflict targets.
 */
#include "policy_fixture.h"

#include <gtest/gtest.h>

namespace qmc::server::testing {
namespace {

// ---- Reads: a refused read is simply fewer rows -------------------------------------------

struct ReadCase
{
    // A name understood by PolicyFixture::byName.
    const char *who;
    const char *table;
    // A URL-style query string, empty for no filters.
    const char *query;
    // Expected number of rows returned.
    std::size_t rows;
};

// Lets gtest print each case readably in failure messages.
void PrintTo(const ReadCase &c, std::ostream *out)
{
    *out << c.who << " reads " << c.table << "?" << c.query;
}

class VisibleRows : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(VisibleRows, MatchTheRole)
{
    // A new fixture per case, so every case starts from the same seed.
    PolicyFixture fixture;
    const auto &c = GetParam();
    EXPECT_EQ(fixture.select(PolicyFixture::byName(c.who), c.table, c.query).size(), c.rows);
}

// Counts follow from the seed. Alice sees only q1 and q2 because she is not assigned to other,
// while bob is assigned to open and other and sees all three questions. Alice sees bob's result
// and attempt rows but none of his answers or devices. Filtering a row the caller cannot see
// yields 0, not an error.
INSTANTIATE_TEST_SUITE_P(RoleTable, VisibleRows,
    ::testing::Values(ReadCase {"anon", "exams", "", 0}, ReadCase {"anon", "students", "", 0},
        ReadCase {"anon", "notifications", "", 0}, ReadCase {"alice", "exams", "", 3},
        ReadCase {"alice", "notifications", "", 1}, ReadCase {"alice", "test_series_questions", "", 1},
        ReadCase {"alice", "students", "", 1}, ReadCase {"alice", "students", "id=eq.bob", 0},
        ReadCase {"alice", "questions", "", 2}, ReadCase {"alice", "questions", "exam_id=eq.other", 0},
        ReadCase {"alice", "exam_students", "", 2}, ReadCase {"alice", "exam_results", "", 1},
        ReadCase {"alice", "exam_answers", "", 0}, ReadCase {"alice", "student_test_attempts", "", 1},
        ReadCase {"alice", "student_test_answers", "", 0}, ReadCase {"alice", "user_devices", "", 0},
        ReadCase {"bob", "exam_answers", "", 2}, ReadCase {"bob", "student_test_answers", "", 1},
        ReadCase {"bob", "user_devices", "", 1}, ReadCase {"bob", "questions", "", 3},
        ReadCase {"admin", "students", "", 3}, ReadCase {"admin", "exam_answers", "", 2},
        ReadCase {"admin", "user_devices", "", 1}, ReadCase {"admin", "questions", "", 3}));

// ---- Writes: refused inserts answer 42501, hidden rows are not updated --------------------

struct WriteCase
{
    const char *who;
    // Anything other than "insert" or "update" is run as a delete.
    const char *operation; // insert | update | delete
    const char *table;
    const char *json;
    const char *query;
    int status;
    // Checked only when status is 200; for 401 and 403 the error code is checked instead.
    std::size_t rows; // rows written when status is 200
};

void PrintTo(const WriteCase &c, std::ostream *out)
{
    *out << c.who << " " << c.operation << " " << c.table << "?" << c.query << " " << c.json;
}

class Writes : public ::testing::TestWithParam<WriteCase>
{
};

// Cases with other statuses, such as 409, check only the status.
TEST_P(Writes, FollowTheRules)
{
    PolicyFixture fixture;
    const auto &c = GetParam();
    auto caller = PolicyFixture::byName(c.who);
    std::string operation = c.operation;
    auto outcome = operation == "insert" ? fixture.insert(caller, c.table, c.json, c.query)
        : operation == "update"          ? fixture.update(caller, c.table, c.json, c.query)
                                         : fixture.remove(caller, c.table, c.query);
    EXPECT_EQ(outcome.status, c.status);
    if (c.status == 200) {
        EXPECT_EQ(outcome.rows.size(), c.rows);
    } else if (c.status == 401 || c.status == 403) {
        EXPECT_EQ(outcome.code, "42501");
    }
}

// Carol has no student row, so her insert is a registration: only her own id is allowed, and only
// with is_verified false and no role. Alice may change nothing on her own row but setting
// is_banned to true, and kabir, who is banned, cannot clear it. Bob's 409 on exam_results comes
// from his existing result r1. Alice is refused a result for future because it has not started,
// and for other because she is not assigned to it. Bob, who already has answers, is refused more.
INSTANTIATE_TEST_SUITE_P(RoleTable, Writes,
    ::testing::Values(
        // registration: own row, unverified, unbanned, no role
        WriteCase {"anon", "insert", "students", R"({"id":"x","full_name":"X","email":"x@t"})", "", 401, 0},
        WriteCase {"carol", "insert", "students",
            R"({"id":"carol","full_name":"C","email":"c@t","is_verified":false,"is_banned":false})", "", 200, 1},
        WriteCase {"carol", "insert", "students", R"({"id":"carol","full_name":"C","email":"c@t","is_verified":true})",
            "", 403, 0},
        WriteCase {"carol", "insert", "students", R"({"id":"carol","full_name":"C","email":"c@t","role":"admin"})", "",
            403, 0},
        WriteCase {"carol", "insert", "students", R"({"id":"dave","full_name":"D","email":"d@t"})", "", 403, 0},
        // own profile: only banning oneself
        WriteCase {"alice", "update", "students", R"({"is_banned":true})", "id=eq.alice", 200, 1},
        WriteCase {"kabir", "update", "students", R"({"is_verified":true})", "id=eq.kabir", 403, 0},
        WriteCase {"alice", "update", "students", R"({"role":"admin"})", "id=eq.alice", 403, 0},
        WriteCase {"alice", "update", "students", R"({"is_banned":true,"full_name":"Z"})", "id=eq.alice", 403, 0},
        WriteCase {"kabir", "update", "students", R"({"is_banned":false})", "id=eq.kabir", 403, 0},
        WriteCase {"alice", "update", "students", R"({"is_banned":true})", "id=eq.bob", 200, 0},
        WriteCase {"admin", "update", "students", R"({"is_verified":true})", "id=eq.kabir", 200, 1},
        // administrator-only tables
        WriteCase {"alice", "insert", "exams",
            R"({"title":"T","start_datetime":"2030-01-01T00:00:00Z","end_datetime":"2030-01-02T00:00:00Z"})", "", 403,
            0},
        WriteCase {"alice", "update", "exams", R"({"title":"Mine"})", "id=eq.open", 200, 0},
        WriteCase {"alice", "delete", "exams", "", "id=eq.open", 200, 0},
        WriteCase {"alice", "insert", "exam_students", R"({"exam_id":"other","student_id":"alice"})", "", 403, 0},
        WriteCase {"alice", "insert", "notifications", R"({"title":"x","message":"y"})", "", 403, 0},
        WriteCase {"admin", "delete", "exams", "", "id=eq.open", 200, 1},
        // results: own, assigned, started, once
        WriteCase {"alice", "insert", "exam_results", R"({"exam_id":"open","student_id":"alice","score_percentage":1})",
            "", 200, 1},
        WriteCase {"alice", "insert", "exam_results", R"({"exam_id":"open","student_id":"bob","score_percentage":1})",
            "", 403, 0},
        WriteCase {"alice", "insert", "exam_results", R"({"exam_id":"future","student_id":"alice"})", "", 403, 0},
        WriteCase {"alice", "insert", "exam_results", R"({"exam_id":"other","student_id":"alice"})", "", 403, 0},
        WriteCase {"bob", "insert", "exam_results", R"({"exam_id":"open","student_id":"bob"})", "", 409, 0},
        WriteCase {"alice", "update", "exam_results", R"({"score_percentage":100})", "id=eq.r1", 200, 0},
        // answers need the result first, and come once
        WriteCase {"alice", "insert", "exam_answers",
            R"({"exam_id":"open","student_id":"alice","question_id":"q1","selected_option":"A"})", "", 403, 0},
        WriteCase {"bob", "insert", "exam_answers",
            R"({"exam_id":"open","student_id":"bob","question_id":"q1","selected_option":"A"})", "", 403, 0},
        // test series: own attempts and answers
        WriteCase {"alice", "insert", "student_test_attempts",
            R"({"test_series_id":"ts","student_id":"alice","score":1,"total_questions":1,"correct_answers":1,"wrong_answers":0,"time_taken_seconds":5})",
            "", 200, 1},
        WriteCase {
            "alice", "insert", "student_test_attempts", R"({"test_series_id":"ts","student_id":"bob"})", "", 403, 0},
        WriteCase {"alice", "insert", "student_test_answers",
            R"({"attempt_id":"att","question_id":"tq1","selected_option":"A","is_correct":true})", "", 403, 0},
        // devices: own rows only
        WriteCase {"alice", "insert", "user_devices",
            R"({"user_id":"alice","fcm_token":"t","last_active_at":"2026-01-01T00:00:00.000"})", "", 200, 1},
        WriteCase {"alice", "insert", "user_devices", R"({"user_id":"bob","fcm_token":"t"})", "", 403, 0},
        WriteCase {"alice", "delete", "user_devices", "", "id=eq.d1", 200, 0}));

// ---- Exam integrity and what students see of each other ----------------------------------

TEST(ExamIntegrity, ScoreAndCorrectnessComeFromTheStoredKey)
{
    // Alice has no answers yet, so the 100 she sends is replaced by a score of 0.
    PolicyFixture fixture;
    auto alice = PolicyFixture::user("alice");
    auto result
        = fixture.insert(alice, "exam_results", R"({"exam_id":"open","student_id":"alice","score_percentage":100})");
    ASSERT_EQ(result.status, 200);
    EXPECT_EQ(result.rows.at(0).at("score_percentage"), 0.0);

    // Correctness is recomputed from the key, whatever the client sends. q1 "A" matches key A and
    // becomes true; q2 "C" does not match B and becomes false. The score is 1 of 2 = 50.
    auto answers = fixture.insert(alice, "exam_answers",
        R"([{"exam_id":"open","student_id":"alice","question_id":"q1","selected_option":"A","is_correct":false},
            {"exam_id":"open","student_id":"alice","question_id":"q2","selected_option":"C","is_correct":true}])",
        "columns=%22exam_id%22,%22student_id%22,%22question_id%22,%22selected_option%22,%22is_correct%22");
    ASSERT_EQ(answers.status, 200);
    EXPECT_EQ(answers.rows.at(0).at("is_correct"), true);
    EXPECT_EQ(answers.rows.at(1).at("is_correct"), false);
    auto stored = fixture.select(alice, "exam_results", "student_id=eq.alice");
    EXPECT_EQ(stored.at(0).at("score_percentage"), 50.0);

    // A second batch, written with the key in view, is refused.
    auto again = fixture.insert(
        alice, "exam_answers", R"({"exam_id":"open","student_id":"alice","question_id":"q2","selected_option":"B"})");
    // A second answer batch is refused once the first is stored.
    EXPECT_EQ(again.status, 403);

    // Changing the key rescores everyone.
    ASSERT_EQ(fixture.update(PolicyFixture::admin(), "questions", R"({"correct_option":"C"})", "id=eq.q2").status, 200);
    EXPECT_EQ(fixture.select(alice, "exam_results", "student_id=eq.alice").at(0).at("score_percentage"), 100.0);
}

TEST(ExamIntegrity, ScoreKeepsAllItsDigits)
{
    PolicyFixture fixture;
    // Adds a third question to open through raw SQL, with key D.
    fixture.exec("INSERT INTO questions (id, exam_id, question_text, correct_option, created_at) "
                 "VALUES ('q4', 'open', 'Four?', 'D', '2026-01-01T00:00:00+00:00')");
    auto alice = PolicyFixture::user("alice");
    ASSERT_EQ(fixture.insert(alice, "exam_results", R"({"exam_id":"open","student_id":"alice"})").status, 200);
    ASSERT_EQ(fixture
                  .insert(alice, "exam_answers",
                      R"([{"exam_id":"open","student_id":"alice","question_id":"q1","selected_option":"A"},
                              {"exam_id":"open","student_id":"alice","question_id":"q2","selected_option":"B"}])")
                  .status,
        200);
    // Alice answers q1 and q2 correctly and leaves q4 unanswered, so her score is 2/3 × 100 =
    // 66.666…, compared exactly against 200.0/3.0 with no rounding.
    EXPECT_EQ(fixture.select(alice, "exam_results", "student_id=eq.alice").at(0).at("score_percentage"), 200.0 / 3.0);
}

TEST(ExamIntegrity, AnswerKeyStaysHiddenUntilTheAttemptIsComplete)
{
    PolicyFixture fixture;
    auto alice = PolicyFixture::user("alice");
    // Joins each question's correct_option in id order; a masked key shows up as an empty string.
    auto keys = [&](const Caller &caller) {
        std::string out;
        for (const auto &row : fixture.select(caller, "questions", "exam_id=eq.open&order=id.asc"))
            out += std::string(row.at("correct_option").as_string()) + ";";
        return out;
    };
    EXPECT_EQ(keys(alice), ";;");
    // Filters run on the masked value, so a filter on the key cannot reveal it.
    EXPECT_EQ(fixture.select(alice, "questions", "correct_option=eq.A").size(), 0u) << "filters see the masked key";
    // Bob already has a result and answers for open, so the key is shown to him.
    EXPECT_EQ(keys(PolicyFixture::user("bob")), "A;B;");
    EXPECT_EQ(keys(PolicyFixture::admin()), "A;B;");

    ASSERT_EQ(fixture.insert(alice, "exam_results", R"({"exam_id":"open","student_id":"alice"})").status, 200);
    EXPECT_EQ(keys(alice), ";;") << "a result without its answers does not open the key at once";
    ASSERT_EQ(fixture
                  .insert(alice, "exam_answers",
                      R"({"exam_id":"open","student_id":"alice","question_id":"q1","selected_option":"B"})")
                  .status,
        200);
    // A single answer row after the result is enough to reveal the whole key.
    EXPECT_EQ(keys(alice), "A;B;");
}

TEST(ExamIntegrity, EndedExamShowsItsKey)
{
    PolicyFixture fixture;
    // Moves open entirely into the past through raw SQL, bypassing the policy.
    fixture.exec("UPDATE exams SET end_datetime = '2020-01-01T00:00:00+00:00', start_datetime = "
                 "'2019-01-01T00:00:00+00:00' WHERE id = 'open'");
    auto rows = fixture.select(PolicyFixture::user("alice"), "questions", "exam_id=eq.open&order=id.asc");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(0).at("correct_option"), "A");
    EXPECT_EQ(fixture.insert(PolicyFixture::user("alice"), "exam_results", R"({"exam_id":"open","student_id":"alice"})")
                  .status,
        403)
        << "no result after the end";
}

TEST(EmbeddedStudents, ShowOnlyIdAndNameOfOthers)
{
    PolicyFixture fixture;
    // Alice reads bob's result r1, and its embedded student is cut down to two fields.
    auto rows = fixture.select(PolicyFixture::user("alice"), "exam_results", "select=*,students:student_id(*)");
    ASSERT_EQ(rows.size(), 1u);
    const auto &student = rows.at(0).at("students").as_object();
    EXPECT_EQ(student.size(), 2u);
    EXPECT_EQ(student.at("full_name"), "Bob B");
    EXPECT_FALSE(student.contains("email"));

    auto own = fixture.select(PolicyFixture::user("bob"), "exam_results", "select=*,students:student_id(*)");
    // Bob's own row embeds his full student record.
    EXPECT_EQ(own.at(0).at("students").at("email"), "bob@test.local");
    auto admin
        = fixture.select(PolicyFixture::admin(), "exam_results", "select=*,students:student_id(*),exams:exam_id(*)");
    EXPECT_EQ(admin.at(0).at("students").at("phone"), "+912222222222");
    EXPECT_EQ(admin.at(0).at("exams").at("title"), "Open");
}

TEST(Writes, FailedBulkInsertStoresNothing)
{
    PolicyFixture fixture;
    auto before = fixture.count("SELECT COUNT(*) FROM exam_students");
    // The second row points at a student that does not exist.
    auto outcome = fixture.insert(PolicyFixture::admin(), "exam_students",
        R"([{"exam_id":"other","student_id":"alice"},{"exam_id":"other","student_id":"nobody"}])");
    EXPECT_EQ(outcome.status, 409);
    EXPECT_EQ(outcome.code, "23503");
    // The unchanged count shows that the valid first row was not kept either.
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM exam_students"), before);
}

TEST(Writes, DeletingAnExamTakesItsRowsAlong)
{
    PolicyFixture fixture;
    ASSERT_EQ(fixture.remove(PolicyFixture::admin(), "exams", "id=eq.open").status, 200);
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM questions WHERE exam_id = 'open'"), 0);
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM exam_answers WHERE exam_id = 'open'"), 0);
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM exam_results WHERE exam_id = 'open'"), 0);
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM exam_students WHERE exam_id = 'open'"), 0);
    ASSERT_EQ(fixture.remove(PolicyFixture::admin(), "test_series", "id=eq.ts").status, 200);
    // ts holds the only attempt, so deleting it must remove every test-series answer.
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM student_test_answers"), 0);
}

TEST(Writes, UpsertMergesOnTheConflictTarget)
{
    PolicyFixture fixture;
    auto bob = PolicyFixture::user("bob");
    // Bob's user_id and fcm_token match d1, so the row is merged in place and keeps id d1.
    auto outcome = fixture.insert(bob, "user_devices",
        R"({"user_id":"bob","fcm_token":"tok-bob","last_active_at":"2026-02-02T10:00:00.000"})",
        "on_conflict=user_id,fcm_token", "merge-duplicates");
    ASSERT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.rows.at(0).at("id"), "d1");
    EXPECT_EQ(outcome.rows.at(0).at("last_active_at"), "2026-02-02T10:00:00.000");
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM user_devices"), 1);
    // Another user's row under the same token is a new row, not a takeover.
    auto alice = fixture.insert(PolicyFixture::user("alice"), "user_devices",
        R"({"user_id":"alice","fcm_token":"tok-bob"})", "on_conflict=user_id,fcm_token", "merge-duplicates");
    EXPECT_EQ(alice.status, 200);
    EXPECT_EQ(fixture.count("SELECT COUNT(*) FROM user_devices"), 2);
    // A conflict target that is not user_id,fcm_token is refused with code 42P10.
    EXPECT_EQ(fixture
                  .insert(bob, "user_devices", R"({"user_id":"bob","fcm_token":"x"})", "on_conflict=fcm_token",
                      "merge-duplicates")
                  .code,
        "42P10");
}

} // namespace
} // namespace qmc::server::testing
