/*
 * Reads and writes a test-series question row in JSON: text, optional image, four options and the
 * correct option.
 */
#include "features/test_series/domain/test_question.h"

#include "core/json/json_field_reader.h"

namespace qmc {

TestQuestion TestQuestion::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    TestQuestion question;
    question.id = row.text(QStringLiteral("id"));
    question.testSeriesId = row.text(QStringLiteral("test_series_id"));
    question.questionText = row.text(QStringLiteral("question_text"));
    // The image URL is the one nullable column, so an absent image stays distinct from an empty
    // string.
    question.imageUrl = row.optionalText(QStringLiteral("image_url"));
    question.optionA = row.text(QStringLiteral("option_a"));
    question.optionB = row.text(QStringLiteral("option_b"));
    question.optionC = row.text(QStringLiteral("option_c"));
    question.optionD = row.text(QStringLiteral("option_d"));
    // Taken as text, with no check that the value names one of the four options.
    question.correctOption = row.text(QStringLiteral("correct_option"));
    return question;
}

// Same keys as fromJson, with the image sent through jsonOrNull to match its optional read, so a
// question read back compares equal.
QJsonObject TestQuestion::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("test_series_id"), testSeriesId},
        {QStringLiteral("question_text"), questionText},
        {QStringLiteral("image_url"), jsonOrNull(imageUrl)},
        {QStringLiteral("option_a"), optionA},
        {QStringLiteral("option_b"), optionB},
        {QStringLiteral("option_c"), optionC},
        {QStringLiteral("option_d"), optionD},
        {QStringLiteral("correct_option"), correctOption},
    };
}

} // namespace qmc
