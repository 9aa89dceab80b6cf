/*
 * Maps a finished test-series attempt to and from JSON: the counters are read as integers and the
 * submission time is converted to local time.
 */
#include "features/test_series/domain/test_attempt.h"

#include "core/json/json_field_reader.h"

namespace qmc {

TestAttempt TestAttempt::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    TestAttempt attempt;
    attempt.id = row.text(QStringLiteral("id"));
    attempt.testSeriesId = row.text(QStringLiteral("test_series_id"));
    attempt.studentId = row.text(QStringLiteral("student_id"));
    // The score and the counts are read separately, and no relation between them is checked or
    // derived here.
    attempt.score = row.integer(QStringLiteral("score"));
    attempt.totalQuestions = row.integer(QStringLiteral("total_questions"));
    attempt.correctAnswers = row.integer(QStringLiteral("correct_answers"));
    attempt.wrongAnswers = row.integer(QStringLiteral("wrong_answers"));
    attempt.timeTakenSeconds = row.integer(QStringLiteral("time_taken_seconds"));
    // Converted to local time on read, so toJson writes the local-time value back.
    attempt.submittedAt = row.dateTime(QStringLiteral("submitted_at")).toLocalTime();
    return attempt;
}

QJsonObject TestAttempt::toJson() const
{
    // Keys mirror fromJson one for one.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("test_series_id"), testSeriesId},
        {QStringLiteral("student_id"), studentId},
        {QStringLiteral("score"), score},
        {QStringLiteral("total_questions"), totalQuestions},
        {QStringLiteral("correct_answers"), correctAnswers},
        {QStringLiteral("wrong_answers"), wrongAnswers},
        {QStringLiteral("time_taken_seconds"), timeTakenSeconds},
        {QStringLiteral("submitted_at"), jsonDateTime(submittedAt)},
    };
}

} // namespace qmc
