/*
 * Maps an exam row to and from JSON. On read, the start and end times are converted to local time,
 * while the creation time is kept as parsed. A missing security level falls back to "strict".
 */
#include "features/exam/domain/exam.h"

#include "core/json/json_field_reader.h"

namespace qmc {

Exam Exam::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    Exam exam;
    exam.id = row.text(QStringLiteral("id"));
    exam.title = row.text(QStringLiteral("title"));
    // Only start and end are converted here; createdAt below is left in the zone it was parsed in.
    exam.startDatetime = row.dateTime(QStringLiteral("start_datetime")).toLocalTime();
    exam.endDatetime = row.dateTime(QStringLiteral("end_datetime")).toLocalTime();
    exam.createdBy = row.text(QStringLiteral("created_by"));
    exam.createdAt = row.dateTime(QStringLiteral("created_at"));
    // The fallback equals the member's default, so a row without the key matches a default-built
    // Exam.
    exam.securityLevel = row.textOr(QStringLiteral("security_level"), QStringLiteral("strict"));
    return exam;
}

QJsonObject Exam::toJson() const
{
    // Start and end are written from their local-time values.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("start_datetime"), jsonDateTime(startDatetime)},
        {QStringLiteral("end_datetime"), jsonDateTime(endDatetime)},
        {QStringLiteral("created_by"), createdBy},
        {QStringLiteral("created_at"), jsonDateTime(createdAt)},
        {QStringLiteral("security_level"), securityLevel},
    };
}

} // namespace qmc
