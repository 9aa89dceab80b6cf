/*
 * Keeps the derived scoring columns consistent with the stored questions and answers. prepare sets
 * "is_correct" or "score_percentage" on a row before it is written. afterChange reruns the scoring
 * for each exam or student result that a change touches. Scores come from scoreFor, which counts
 * correct answers straight from the tables rather than from the stored flags.
 */
#include "integrity/exam_integrity.h"

#include "db/schema_catalog.h"
#include "db/sqlite_connection.h"
#include "http/api_error.h"

#include <set>
#include <utility>

namespace qmc::server {
namespace {

void recomputeResult(SqliteConnection &connection, const std::string &examId, const std::string &studentId)
{
    connection.query("UPDATE exam_results SET score_percentage = ? WHERE exam_id = ? AND student_id = ?",
        {ExamIntegrity::scoreFor(connection, examId, studentId), examId, studentId});
}

void recomputeExam(SqliteConnection &connection, const std::string &examId)
{
    // COALESCE turns a missing question, or a NULL comparison, into 0, so every answer of the exam
    // gets a definite flag.
    connection.query(
        "UPDATE exam_answers SET is_correct = COALESCE((SELECT q.correct_option = exam_answers.selected_option "
        "FROM questions q WHERE q.id = exam_answers.question_id), 0) WHERE exam_id = ?",
        {examId});
    // Every student with a result is rescored, because a changed question alters both the number
    // of questions and which answers are correct.
    auto students = connection.query("SELECT student_id FROM exam_results WHERE exam_id = ?", {examId});
    for (const auto &row : students)
        recomputeResult(connection, examId, std::get<std::string>(row[0]));
}

} // namespace

double ExamIntegrity::scoreFor(SqliteConnection &connection, const std::string &examId, const std::string &studentId)
{
    auto total = std::get<std::int64_t>(
        connection.query("SELECT COUNT(*) FROM questions WHERE exam_id = ?", {examId}).at(0).at(0));
    // An exam without questions scores 0 instead of dividing by zero.
    if (total == 0)
        return 0.0;
    // DISTINCT counts a question once even when a student has several correct answers to it. The
    // join skips answers whose question belongs to another exam. For example, 3 of 4 questions
    // right gives 75.0.
    auto correct = std::get<std::int64_t>(
        connection
            .query("SELECT COUNT(DISTINCT a.question_id) FROM exam_answers a JOIN questions q ON q.id = a.question_id "
                   "AND q.exam_id = a.exam_id WHERE a.exam_id = ? AND a.student_id = ? "
                   "AND a.selected_option = q.correct_option",
                {examId, studentId})
            .at(0)
            .at(0));
    return 100.0 * static_cast<double>(correct) / static_cast<double>(total);
}

void ExamIntegrity::prepare(SqliteConnection &connection, const TableDef &table, StoredRow &row)
{
    if (table.name == "exam_answers") {
        auto rows = connection.query(
            "SELECT exam_id, correct_option FROM questions WHERE id = ?", {storedText(row, "question_id")});
        // An unknown question is not refused here; such an answer is simply marked wrong.
        if (!rows.empty() && std::get<std::string>(rows[0][0]) != storedText(row, "exam_id"))
            throw ApiError(ApiErrorKind::RestCheckViolation,
                "new row for relation \"exam_answers\" violates check constraint "
                "\"exam_answers_question_of_exam\"",
                "The question does not belong to the exam of the answer.");
        // The answer is correct only when the question exists, an option was chosen, and the key
        // is a string equal to that option.
        bool correct = !rows.empty() && isNull(row["selected_option"]) == false && std::get_if<std::string>(&rows[0][1])
            && storedText(row, "selected_option") == std::get<std::string>(rows[0][1]);
        row["is_correct"] = std::int64_t {correct ? 1 : 0};
    } else if (table.name == "student_test_answers") {
        auto rows = connection.query(
            "SELECT correct_option FROM test_series_questions WHERE id = ?", {storedText(row, "question_id")});
        bool correct = !rows.empty() && std::get_if<std::string>(&rows[0][0])
            && storedText(row, "selected_option") == std::get<std::string>(rows[0][0]);
        row["is_correct"] = std::int64_t {correct ? 1 : 0};
    } else if (table.name == "exam_results") {
        // The score counts only the answers already stored when the result row is written.
        row["score_percentage"] = scoreFor(connection, storedText(row, "exam_id"), storedText(row, "student_id"));
    }
}

void ExamIntegrity::afterChange(
    SqliteConnection &connection, const TableDef &table, const StoredRow *oldRow, const StoredRow *newRow)
{
    std::set<std::pair<std::string, std::string>> results;
    std::set<std::string> exams;
    // Both the old and the new row are counted, so moving an answer to another student or exam
    // rescores both sides. The sets make each rescoring run once.
    for (const auto *row : {oldRow, newRow}) {
        if (!row)
            continue;
        if (table.name == "exam_answers")
            results.emplace(storedText(*row, "exam_id"), storedText(*row, "student_id"));
        else if (table.name == "questions")
            exams.insert(storedText(*row, "exam_id"));
    }
    for (const auto &examId : exams)
        recomputeExam(connection, examId);
    for (const auto &[examId, studentId] : results)
        recomputeResult(connection, examId, studentId);
}

} // namespace qmc::server
