/*
 * Converts one recorded answer of a test attempt to and from JSON.
 */
#include "features/test_series/domain/test_answer.h"

#include "core/json/json_field_reader.h"

namespace qmc {

TestAnswer TestAnswer::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    TestAnswer answer;
    answer.id = row.text(QStringLiteral("id"));
    answer.attemptId = row.text(QStringLiteral("attempt_id"));
    answer.questionId = row.text(QStringLiteral("question_id"));
    answer.selectedOption = row.text(QStringLiteral("selected_option"));
    // Read with boolean rather than booleanOr, so no fallback value is given, unlike the active
    // flags of banners and study materials.
    answer.isCorrect = row.boolean(QStringLiteral("is_correct"));
    return answer;
}

// The same five keys as fromJson.
QJsonObject TestAnswer::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("attempt_id"), attemptId},
        {QStringLiteral("question_id"), questionId},
        {QStringLiteral("selected_option"), selectedOption},
        {QStringLiteral("is_correct"), isCorrect},
    };
}

} // namespace qmc
