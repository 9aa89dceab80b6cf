/*
 * Runs an exam load scenario. Students sign up and create profiles in parallel; the admin then
 * creates one exam that is already open, its questions in bulk and one assignment per signed-up
 * student. The storm then times, per student in parallel, sign-in, loading the exam and questions,
 * and submitting a result plus answers. The admin finally reads results and answers back to check
 * each row was stored exactly once. One mutex guards the error count, the first error text and the
 * timing samples.
 */
#include "exam_storm.h"

#include "bench_http.h"
#include "core/timestamp.h"
#include "load_runner.h"

#include <boost/json/serialize.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

namespace qmc::bench {
namespace json = boost::json;
using Clock = std::chrono::steady_clock;

namespace {

std::map<std::string, std::string> headers(const std::string &anonKey, const std::string &token)
{
    // Sign-up and sign-in pass the anon key as the bearer token; later calls use the student's or
    // admin's access token.
    return {{"apikey", anonKey}, {"Authorization", "Bearer " + token}, {"Content-Type", "application/json"},
        {"Accept-Profile", "public"}};
}

// Runs work(i) for i in [0, count) spread over `connections` threads, each with its own connection.
void parallel(unsigned short port, int count, int connections, const std::function<void(BenchHttp &, int)> &work)
{
    // Threads claim indices from the shared counter, so work spreads dynamically; with count 3 and
    // two threads, 0, 1 and 2 are each claimed once and later values of 3 or more end both loops.
    std::atomic<int> next = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&] {
            BenchHttp client(port);
            for (int i = next++; i < count; i = next++)
                work(client, i);
        });
    }
    for (auto &thread : threads)
        thread.join();
}

std::string email(int i)
{
    return "storm" + std::to_string(i) + "@bench.test";
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

std::string StepTimes::summary() const
{
    char text[64];
    // Formats the median and 99th percentile of the samples in milliseconds.
    std::snprintf(text, sizeof text, "p50 %7.2f ms  p99 %7.2f ms", percentile(samples, 0.5), percentile(samples, 0.99));
    return text;
}

StormReport runExamStorm(unsigned short port, const std::string &anonKey, const std::string &adminToken, int students,
    int questions, int connections)
{
    StormReport report;
    std::mutex mutex;
    // Counts every failure but keeps only the first one's text, with the body cut to 300
    // characters.
    const auto fail = [&](const std::string &what, const Reply &reply) {
        std::lock_guard lock(mutex);
        ++report.errors;
        if (report.firstError.empty())
            report.firstError = what + ": HTTP " + std::to_string(reply.status) + " " + reply.body.substr(0, 300);
    };
    const auto setupStart = Clock::now();

    // Sized up front so each thread writes only its own slot without a lock; a failed sign-up
    // leaves its slot empty, and empty slots get no assignment below.
    std::vector<std::string> studentIds(students);
    parallel(port, students, connections, [&](BenchHttp &http, int i) {
        auto signup = http.request("POST", "/auth/v1/signup", headers(anonKey, anonKey),
            R"({"email":")" + email(i) + R"(","password":"Storm@12345","data":{"full_name":"Storm Student"}})");
        if (signup.status != 200)
            return fail("signup", signup);
        const auto session = signup.json();
        const std::string token(session.at("access_token").as_string());
        const std::string id(session.at("user").at("id").as_string());
        studentIds[i] = id;
        auto profile = http.request("POST", "/rest/v1/students", headers(anonKey, token),
            json::serialize(json::object {
                {"id", id}, {"full_name", "Storm Student"}, {"email", email(i)}, {"phone", "9000000000"}}));
        if (profile.status != 201)
            fail("student profile", profile);
    });

    BenchHttp admin(port);
    auto adminHeaders = headers(anonKey, adminToken);
    // return=representation with the single-object Accept type makes the server answer the insert
    // with the created exam as one object, so its id can be read directly.
    adminHeaders["Prefer"] = "return=representation";
    adminHeaders["Accept"] = "application/vnd.pgrst.object+json";
    const auto now = qmc::server::nowUtc();
    // The exam opened a minute ago and stays open two hours, so students can take it as soon as
    // the storm starts.
    auto exam = admin.request("POST", "/rest/v1/exams?select=*", adminHeaders,
        json::serialize(json::object {{"title", "Storm Exam"},
            {"start_datetime", qmc::server::formatPgInstant(now - std::chrono::minutes(1))},
            {"end_datetime", qmc::server::formatPgInstant(now + std::chrono::hours(2))}, {"security_level", "none"}}));
    if (exam.status != 201) {
        fail("exam", exam);
        return report;
    }
    const std::string examId(exam.json().at("id").as_string());
    json::array questionRows;
    for (int q = 0; q < questions; ++q) {
        questionRows.push_back(json::object {{"exam_id", examId},
            {"question_text", "Question " + std::to_string(q + 1)}, {"option_a", "A"}, {"option_b", "B"},
            {"option_c", "C"}, {"option_d", "D"}, {"correct_option", std::string(1, "ABCD"[q % 4])}});
    }
    auto plain = headers(anonKey, adminToken);
    // All questions go in one bulk insert, and the assignments below likewise.
    if (auto added = admin.request("POST", "/rest/v1/questions", plain, json::serialize(questionRows));
        added.status != 201)
        fail("questions", added);
    json::array assignments;
    for (const auto &id : studentIds) {
        if (!id.empty())
            assignments.push_back(json::object {{"exam_id", examId}, {"student_id", id}});
    }
    if (auto assigned = admin.request("POST", "/rest/v1/exam_students", plain, json::serialize(assignments));
        assigned.status != 201)
        fail("assignments", assigned);
    // Setup time covers both the sign-ups and the admin's setup.
    report.setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();

    // Takes the elapsed time before locking, so waiting for the mutex is not counted in the
    // sample.
    const auto record = [&](StepTimes &step, Clock::time_point start) {
        const double ms = millisecondsSince(start);
        std::lock_guard lock(mutex);
        step.samples.push_back(ms);
    };
    const auto stormStart = Clock::now();
    parallel(port, students, connections, [&](BenchHttp &http, int i) {
        auto stepStart = Clock::now();
        auto signIn = http.request("POST", "/auth/v1/token?grant_type=password", headers(anonKey, anonKey),
            R"({"email":")" + email(i) + R"(","password":"Storm@12345"})");
        if (signIn.status != 200)
            return fail("sign-in", signIn);
        record(report.signIn, stepStart);
        stepStart = Clock::now();
        const auto session = signIn.json();
        const std::string token(session.at("access_token").as_string());
        const std::string id(session.at("user").at("id").as_string());
        auto h = headers(anonKey, token);
        auto single = h;
        single["Accept"] = "application/vnd.pgrst.object+json";
        if (auto loaded = http.request("GET", "/rest/v1/exams?select=*&id=eq." + examId, single); loaded.status != 200)
            return fail("exam load", loaded);
        auto loaded = http.request(
            "GET", "/rest/v1/questions?select=*&exam_id=eq." + examId + "&order=created_at.asc.nullslast", h);
        if (loaded.status != 200)
            return fail("questions load", loaded);
        const auto questionRows = loaded.json();
        // A body that is not an array, or has the wrong number of questions, counts as a failed
        // load.
        if (!questionRows.is_array() || questionRows.as_array().size() != static_cast<std::size_t>(questions))
            return fail("questions load", loaded);
        record(report.load, stepStart);
        stepStart = Clock::now();
        // The server scores the attempt from the stored questions, whatever the client sends.
        json::array answers;
        for (const auto &question : questionRows.as_array()) {
            // The choice cycles by student index plus answer position: student 2 picks C for the
            // first question and D for the second.
            const char chosen = "ABCD"[(i + answers.size()) % 4];
            answers.push_back(json::object {{"exam_id", examId}, {"student_id", id}, {"question_id", question.at("id")},
                {"selected_option", std::string(1, chosen)}, {"is_correct", false}});
        }
        // The result row is posted with score 0 before the answers.
        auto result = http.request("POST", "/rest/v1/exam_results", h,
            json::serialize(json::object {{"exam_id", examId}, {"student_id", id}, {"score_percentage", 0}}));
        if (result.status != 201)
            return fail("result", result);
        // The columns parameter names the inserted columns as quoted identifiers, with the quotes
        // URL-encoded.
        auto stored = http.request("POST",
            "/rest/v1/exam_answers?columns=%22exam_id%22,%22student_id%22,"
            "%22question_id%22,%22selected_option%22,%22is_correct%22",
            h, json::serialize(answers));
        if (stored.status != 201)
            return fail("answers", stored);
        // The submit sample covers both the result post and the answers post.
        record(report.submit, stepStart);
    });
    report.stormSeconds = std::chrono::duration<double>(Clock::now() - stormStart).count();

    // Parsed bodies are kept in locals: a range-for over a temporary's member would dangle.
    const auto results
        = admin.request("GET", "/rest/v1/exam_results?select=student_id&exam_id=eq." + examId, plain).json();
    const auto answers
        = admin.request("GET", "/rest/v1/exam_answers?select=student_id,question_id&exam_id=eq." + examId, plain)
              .json();
    std::set<std::string> resultStudents;
    std::set<std::pair<std::string, std::string>> answerPairs;
    if (results.is_array()) {
        for (const auto &row : results.as_array())
            resultStudents.insert(std::string(row.at("student_id").as_string()));
        report.results = results.as_array().size();
    }
    if (answers.is_array()) {
        for (const auto &row : answers.as_array())
            answerPairs.emplace(row.at("student_id").as_string(), row.at("question_id").as_string());
        report.answers = answers.as_array().size();
    }
    // True only with one result per distinct student and students times questions answers with
    // distinct pairs; for 10 students and 5 questions that is 10 results and 50 answers, so any
    // failed student makes it false.
    report.everyRowOnce = report.results == static_cast<std::size_t>(students)
        && resultStudents.size() == report.results && report.answers == static_cast<std::size_t>(students) * questions
        && answerPairs.size() == report.answers;
    return report;
}

} // namespace qmc::bench
