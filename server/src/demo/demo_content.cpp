/*
 * Fills the database with demonstration exams, a test series, banners, links, a study PDF and
 * notifications for the accounts from seedDemoAccounts. Seeder first writes the pictures and the
 * PDF into the storage buckets and keeps their public URLs. It then inserts every row in one write
 * transaction, so a failure while storing throws before any row is written. Object paths carry a
 * stamp of the seeding time, and every timestamp is an offset from one captured instant.
 */
#include "demo/demo_content.h"

#include "core/data_directory.h"
#include "core/encoding.h"
#include "core/random.h"
#include "core/server_context.h"
#include "core/timestamp.h"
#include "db/database.h"
#include "demo/demo_pictures.h"
#include "storage/object_store.h"
#include "storage/storage_controller.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace qmc::server {
namespace {

using namespace std::chrono_literals;

// One multiple-choice question, where correct is the letter 'A' to 'D' of the right option.
struct DemoQuestion
{
    const char *text;
    std::array<const char *, 4> options;
    char correct;
};

// Each array holds five questions, and addExam takes its question count from the array's size, so
// N is 5 for every exam here.
constexpr DemoQuestion kPhysics[] = {
    {"What is the SI unit of force?", {"Joule", "Newton", "Watt", "Pascal"}, 'B'},
    {"A body at rest stays at rest unless acted on by a force. This is Newton's ...",
        {"first law", "second law", "third law", "law of gravitation"}, 'A'},
    {"The slope of a velocity-time graph gives the ...", {"displacement", "speed", "acceleration", "jerk"}, 'C'},
    {"In the right triangle shown, the side opposite the right angle is the ...",
        {"base", "height", "median", "hypotenuse"}, 'D'},
    {"Which quantity is a vector?", {"Mass", "Temperature", "Velocity", "Energy"}, 'C'},
};

constexpr DemoQuestion kChemistry[] = {
    {"What is the atomic number of carbon?", {"4", "6", "8", "12"}, 'B'},
    {"The pH of pure water at 25 degrees C is ...", {"0", "5", "7", "14"}, 'C'},
    {"Which gas do plants take in for photosynthesis?", {"Oxygen", "Nitrogen", "Hydrogen", "Carbon dioxide"}, 'D'},
    {"The bonds in the molecule shown are ...", {"covalent", "ionic", "metallic", "hydrogen"}, 'A'},
    {"Avogadro's number is closest to ...", {"6.02e23", "3.00e8", "9.81", "1.60e-19"}, 'A'},
};

constexpr DemoQuestion kMaths[] = {
    {"What is 15% of 200?", {"15", "20", "30", "35"}, 'C'},
    {"Solve for x: 2x + 6 = 14", {"2", "4", "6", "8"}, 'B'},
    {"The sum of the angles of a triangle is ...", {"90 degrees", "180 degrees", "270 degrees", "360 degrees"}, 'B'},
    {"What is the square root of 144?", {"10", "11", "12", "14"}, 'C'},
    {"Which number is prime?", {"21", "27", "29", "33"}, 'C'},
};

// Used for every timestamp column here except the notifications' created_at.
std::string instant(SystemTime time)
{
    return formatPgInstant(time);
}

// Wall-clock time of this machine without zone, as the app writes "notifications"."created_at".
std::string localWallClock(SystemTime time)
{
    // Only whole seconds go through localtime_r, and the dropped fraction is appended as
    // milliseconds, so 10:15:30.250 local time becomes "…T10:15:30.250".
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(seconds));
    std::tm tm {};
    localtime_r(&t, &tm);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
        tm.tm_hour, tm.tm_min, tm.tm_sec,
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(time - seconds).count()));
    return out;
}

// Holds the store, the demo accounts and one captured time; each run stores objects and inserts a
// new set of rows with fresh UUIDs.
class Seeder
{
public:
    // The store opens on the data directory's storage folder with exactly the buckets
    // StorageController lists. m_stamp is the Unix seconds of m_now times 1000, so its last three
    // digits are always 000.
    Seeder(ServerContext &context, const DemoAccounts &accounts)
        : m_context(context), m_accounts(accounts),
          m_store(context.dataDir().storageDir(),
              std::set<std::string>(std::begin(StorageController::kBuckets), std::end(StorageController::kBuckets))),
          m_now(nowUtc()), m_stamp(std::to_string(unixSeconds(m_now) * 1000))
    { }

    void run()
    {
        // Objects are stored before the transaction opens, and their URLs feed the rows below.
        const std::string diagram = storeObject("exam_assets", "question_images/" + m_stamp + "_triangle.png",
            DemoPictures::triangleDiagram(), "image/png");
        const std::string molecule = storeObject("exam_assets", "question_images/" + m_stamp + "_molecule.png",
            DemoPictures::moleculeDiagram(), "image/png");
        const std::string welcome = storeObject(
            "banners", "banners/" + m_stamp + "_Welcome_to_Quillmoor.jpg", DemoPictures::banner(0), "image/png");
        const std::string results = storeObject(
            "banners", "banners/" + m_stamp + "_Board_Exam_Toppers.jpg", DemoPictures::banner(1), "image/png");
        // The PDF's storage path is kept apart from its URL because the study_materials row
        // records both.
        const std::string pdfPath = "pdfs/" + m_stamp + "_Kinematics_Notes.pdf";
        const std::string pdfUrl
            = storeObject("study_materials", pdfPath, DemoPictures::studyNotes(), "application/pdf");

        m_context.database().write([&](WriteTransaction &transaction) {
            SqliteConnection &db = transaction.connection();
            // The students are copied, and assigned lists every one of them, verified or not, so
            // each exam is assigned to all of them.
            const auto students = m_accounts.students;
            std::vector<std::string> assigned;
            for (const auto &student : students)
                assigned.push_back(student.id);

            // Physics opened an hour ago and closes in a week, so it is live; its question at
            // index 3, the triangle question, shows the diagram.
            addExam(
                db, "Physics Weekly Test", m_now - 1h, m_now + 24h * 7, "strict", kPhysics, 3, diagram, assigned, {});
            // Chemistry starts in three days and lasts 90 minutes, and its question at index 3
            // shows the molecule.
            addExam(db, "Chemistry Unit Test", m_now + 24h * 3, m_now + 24h * 3 + 90min, "none", kChemistry, 3,
                molecule, assigned, {});
            std::vector<std::pair<std::string, int>> toppers;
            // Verified students, in order, get 5, 4 and 3 correct answers; unverified students and
            // any past the third get no result. With the demo accounts, the three verified
            // students are ranked and the banned one is not.
            const int correctCounts[] = {5, 4, 3};
            std::size_t rank = 0;
            for (const auto &student : students) {
                if (student.verified && rank < std::size(correctCounts))
                    toppers.emplace_back(student.id, correctCounts[rank++]);
            }
            // Mathematics ran a week ago for one hour. The -1 means no question shows an image,
            // and toppers supplies the only results.
            addExam(db, "Mathematics Mock Test 1", m_now - 24h * 7, m_now - 24h * 7 + 1h, "strict", kMaths, -1, {},
                assigned, toppers);
            // The same counts become the test series attempts.
            addTestSeries(db, toppers);

            // The created_at values are staggered by minutes, which gives each pair of banners,
            // links and notifications a distinct order by time.
            insert(db, "INSERT INTO banners (id, title, image_url, is_active, created_at) VALUES (?, ?, ?, 1, ?)",
                {randomUuid(), std::string("Welcome to Quillmoor"), welcome, instant(m_now - 2min)});
            insert(db, "INSERT INTO banners (id, title, image_url, is_active, created_at) VALUES (?, ?, ?, 1, ?)",
                {randomUuid(), std::string("Board Exam Toppers"), results, instant(m_now - 1min)});
            // created_by is NULL when no administrator is configured.
            const SqlValue creator = m_accounts.adminId.empty() ? SqlValue {} : SqlValue {m_accounts.adminId};
            insert(db,
                "INSERT INTO useful_links (id, title, primary_url, secondary_url, created_by, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {randomUuid(), std::string("NCERT Textbooks"), std::string("https://ncert.nic.in/textbook.php"),
                    SqlValue {}, creator, instant(m_now - 3min)});
            insert(db,
                "INSERT INTO useful_links (id, title, primary_url, secondary_url, created_by, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {randomUuid(), std::string("Exam Timetable"), std::string("https://www.cbse.gov.in/"),
                    std::string("https://www.nta.ac.in/"), creator, instant(m_now - 2min)});
            insert(db,
                "INSERT INTO study_materials (id, title, file_path, file_url, is_active, created_at) "
                "VALUES (?, ?, ?, ?, 1, ?)",
                {randomUuid(), std::string("Kinematics Notes"), pdfPath, pdfUrl, instant(m_now - 1min)});
            // Notifications take the local wall-clock form rather than instant.
            insert(db, "INSERT INTO notifications (id, title, message, created_at) VALUES (?, ?, ?, ?)",
                {randomUuid(), std::string("Welcome!"),
                    std::string("Your dashboard shows your exams, tests and study material."),
                    localWallClock(m_now - 30min)});
            insert(db, "INSERT INTO notifications (id, title, message, created_at) VALUES (?, ?, ?, ?)",
                {randomUuid(), std::string("Physics Weekly Test is live"),
                    std::string("The test is open now. All the best!"), localWallClock(m_now - 5min)});
        });
        std::cout << "--demo: seeded 3 exams, a test series, 2 banners, 2 links, a study PDF and 2 notifications"
                  << std::endl;
    }

private:
    // Runs the statement and discards any rows; each call prepares the statement or reuses the one
    // cached under its text.
    static void insert(SqliteConnection &db, const std::string &sql, const std::vector<SqlValue> &values)
    {
        db.query(sql, values);
    }

    std::string storeObject(
        const std::string &bucket, const std::string &path, const std::string &data, const std::string &contentType)
    {
        // upsert replaces any object already at the same path, and owner is the administrator's
        // id, empty when there is none.
        const auto result = m_store.put({.bucket = bucket,
            .path = *ObjectPath::fromName(path),
            .data = data,
            .contentType = contentType,
            .cacheControl = "max-age=3600",
            .owner = m_accounts.adminId,
            .upsert = true});
        // Any outcome other than Stored aborts seeding with an exception, before the transaction
        // starts.
        if (result.status != ObjectStore::PutStatus::Stored)
            throw std::runtime_error("--demo: could not store " + bucket + "/" + path);
        // The URL percent-encodes the path but keeps its slashes, so "pdfs/…_Kinematics_Notes.pdf"
        // stays a nested path below the bucket.
        return m_context.publicUrl() + "/storage/v1/object/public/" + bucket + "/" + percentEncode(path, "/");
    }

    // imageQuestion: index of the question that shows imageUrl, or -1.
    template<std::size_t N>
    void addExam(SqliteConnection &db, const std::string &title, SystemTime start, SystemTime end,
        const std::string &security, const DemoQuestion (&questions)[N], int imageQuestion, const std::string &imageUrl,
        const std::vector<std::string> &assigned, const std::vector<std::pair<std::string, int>> &results)
    {
        const std::string examId = randomUuid();
        const SqlValue creator = m_accounts.adminId.empty() ? SqlValue {} : SqlValue {m_accounts.adminId};
        insert(db,
            "INSERT INTO exams (id, title, start_datetime, end_datetime, created_by, security_level, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {examId, title, instant(start), instant(end), creator, security, instant(m_now - 10min)});
        // questionIds keeps the questions' order, so the answers below line up with questions[i].
        std::vector<std::string> questionIds;
        for (std::size_t i = 0; i < N; ++i) {
            questionIds.push_back(randomUuid());
            const auto &q = questions[i];
            // Question i is created i seconds after the exam's own created_at, which makes
            // creation order match array order; only the question at index imageQuestion gets
            // imageUrl, and the rest get NULL.
            insert(db,
                "INSERT INTO questions (id, exam_id, question_text, option_a, option_b, option_c, option_d, "
                "correct_option, image_url, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {questionIds.back(), examId, std::string(q.text), std::string(q.options[0]), std::string(q.options[1]),
                    std::string(q.options[2]), std::string(q.options[3]), std::string(1, q.correct),
                    static_cast<int>(i) == imageQuestion ? SqlValue {imageUrl} : SqlValue {},
                    instant(m_now - 10min + std::chrono::seconds(i))});
        }
        for (const auto &studentId : assigned) {
            insert(db, "INSERT INTO exam_students (id, exam_id, student_id, created_at) VALUES (?, ?, ?, ?)",
                {randomUuid(), examId, studentId, instant(m_now - 10min)});
        }
        for (const auto &[studentId, correct] : results) {
            // Every result is submitted 40 minutes after the exam's start.
            const auto submitted = start + 40min;
            // score_percentage is correct out of N, so 4 of 5 stores 80.0.
            insert(db,
                "INSERT INTO exam_results (id, exam_id, student_id, score_percentage, created_at) "
                "VALUES (?, ?, ?, ?, ?)",
                {randomUuid(), examId, studentId, 100.0 * correct / static_cast<double>(N), instant(submitted)});
            for (std::size_t i = 0; i < N; ++i) {
                // The first `correct` answers are right, the others pick a wrong letter.
                const char right = questions[i].correct;
                // 'B' replaces a right 'A' and 'A' replaces any other letter, so a right 'C'
                // becomes 'A' and the chosen answer never matches.
                const char chosen = static_cast<int>(i) < correct ? right : (right == 'A' ? 'B' : 'A');
                insert(db,
                    "INSERT INTO exam_answers (id, exam_id, student_id, question_id, selected_option, is_correct, "
                    "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {randomUuid(), examId, studentId, questionIds[i], std::string(1, chosen),
                        std::int64_t {chosen == right}, instant(submitted)});
            }
        }
    }

    void addTestSeries(SqliteConnection &db, const std::vector<std::pair<std::string, int>> &attempts)
    {
        // The series reuses the maths questions with no images and a 15-minute limit.
        const std::string seriesId = randomUuid();
        insert(db,
            "INSERT INTO test_series (id, title, duration_minutes, security_mode, created_at) VALUES (?, ?, ?, ?, ?)",
            {seriesId, std::string("Algebra Practice Set"), std::int64_t {15}, std::string("No Ban Security"),
                instant(m_now - 2h)});
        std::vector<std::string> questionIds;
        for (const auto &q : kMaths) {
            questionIds.push_back(randomUuid());
            insert(db,
                "INSERT INTO test_series_questions (id, test_series_id, question_text, image_url, option_a, "
                "option_b, option_c, option_d, correct_option, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {questionIds.back(), seriesId, std::string(q.text), SqlValue {}, std::string(q.options[0]),
                    std::string(q.options[1]), std::string(q.options[2]), std::string(q.options[3]),
                    std::string(1, q.correct), instant(m_now - 2h)});
        }
        // total is 5, so wrong_answers is 5 minus correct.
        const auto total = static_cast<std::int64_t>(std::size(kMaths));
        int minutesAgo = 90;
        for (const auto &[studentId, correct] : attempts) {
            const std::string attemptId = randomUuid();
            // time_taken_seconds is 300 plus 60 per wrong answer: 300 for 5 correct, 360 for 4 and
            // 420 for 3. Attempts are submitted 90, 70 and 50 minutes ago, in attempt order.
            insert(db,
                "INSERT INTO student_test_attempts (id, test_series_id, student_id, score, total_questions, "
                "correct_answers, wrong_answers, time_taken_seconds, submitted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {attemptId, seriesId, studentId, std::int64_t {correct}, total, std::int64_t {correct}, total - correct,
                    std::int64_t {300 + 60 * (5 - correct)}, instant(m_now - std::chrono::minutes(minutesAgo))});
            // This runs before the answers are written, and they add 20 back, so each attempt's
            // answers share its submission time.
            minutesAgo -= 20;
            for (std::size_t i = 0; i < questionIds.size(); ++i) {
                const char right = kMaths[i].correct;
                // Uses the same wrong-letter rule as the exam answers.
                const char chosen = static_cast<int>(i) < correct ? right : (right == 'A' ? 'B' : 'A');
                insert(db,
                    "INSERT INTO student_test_answers (id, attempt_id, question_id, selected_option, is_correct, "
                    "created_at) VALUES (?, ?, ?, ?, ?, ?)",
                    {randomUuid(), attemptId, questionIds[i], std::string(1, chosen), std::int64_t {chosen == right},
                        instant(m_now - std::chrono::minutes(minutesAgo + 20))});
            }
        }
    }

    ServerContext &m_context;
    const DemoAccounts &m_accounts;
    ObjectStore m_store;
    SystemTime m_now;
    std::string m_stamp;
};

} // namespace

// The Seeder and its ObjectStore exist only for this call.
void seedDemoContent(ServerContext &context, const DemoAccounts &accounts)
{
    Seeder(context, accounts).run();
}

} // namespace qmc::server
