#pragma once

#include "core/timestamp.h"
#include "db/stored_row.h"

#include <chrono>
#include <string>

namespace qmc::server {

class SqliteConnection;
struct TableDef;

// A student's result and answers are accepted until this long after the exam's end (clocks
// and networks are not exact), and the answer key opens to those without a result only then.
inline constexpr std::chrono::seconds kExamSubmitGrace {60};
// The answers of an attempt follow its result within this window; the answer key of the exam
// stays closed to the student until they arrive or the window has passed.
inline constexpr std::chrono::seconds kAnswerWindow {30};

// Scoring is the server's: whatever a client sends, "is_correct" and "score_percentage"
// (100 × correct answers ÷ questions of the exam) are derived from the stored rows.
class ExamIntegrity
{
public:
    // Fixes the derived columns of a row about to be inserted or updated. Throws ApiError
    // (23514) for an answer to a question of another exam.
    static void prepare(SqliteConnection &connection, const TableDef &table, StoredRow &row);

    // Brings derived values in line after a row of `table` changed (old and/or new row).
    static void afterChange(
        SqliteConnection &connection, const TableDef &table, const StoredRow *oldRow, const StoredRow *newRow);

    static double scoreFor(SqliteConnection &connection, const std::string &examId, const std::string &studentId);
};

} // namespace qmc::server
