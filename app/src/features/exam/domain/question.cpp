/*
 * Reads and writes a question row in JSON, with four options, the correct option and an optional
 * image URL.
 */
#include "features/exam/domain/question.h"

#include "core/json/json_field_reader.h"

namespace qmc {

Question Question::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    Question question;
    question.id = row.text(QStringLiteral("id"));
    question.examId = row.text(QStringLiteral("exam_id"));
    question.questionText = row.text(QStringLiteral("question_text"));
    question.optionA = row.text(QStringLiteral("option_a"));
    question.optionB = row.text(QStringLiteral("option_b"));
    question.optionC = row.text(QStringLiteral("option_c"));
    question.optionD = row.text(QStringLiteral("option_d"));
    // Read as plain text, so an empty value is kept as an empty string rather than treated as
    // missing.
    question.correctOption = row.text(QStringLiteral("correct_option"));
    // The image is the only nullable column here, read into std::optional.
    question.imageUrl = row.optionalText(QStringLiteral("image_url"));
    return question;
}

QJsonObject Question::toJson() const
{
    // The same nine keys as fromJson, with the image passed through jsonOrNull, so a question
    // survives a round trip unchanged.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("exam_id"), examId},
        {QStringLiteral("question_text"), questionText},
        {QStringLiteral("option_a"), optionA},
        {QStringLiteral("option_b"), optionB},
        {QStringLiteral("option_c"), optionC},
        {QStringLiteral("option_d"), optionD},
        {QStringLiteral("correct_option"), correctOption},
        {QStringLiteral("image_url"), jsonOrNull(imageUrl)},
    };
}

} // namespace qmc
