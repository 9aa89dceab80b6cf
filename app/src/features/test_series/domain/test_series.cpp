/*
 * Converts a test-series row to and from JSON, with the creation time held in local time.
 */
#include "features/test_series/domain/test_series.h"

#include "core/json/json_field_reader.h"

namespace qmc {

TestSeries TestSeries::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    TestSeries series;
    series.id = row.text(QStringLiteral("id"));
    series.title = row.text(QStringLiteral("title"));
    // Minutes as a whole number, which a countdown would multiply out, e.g. 30 to 1800 seconds.
    series.durationMinutes = row.integer(QStringLiteral("duration_minutes"));
    series.securityMode = row.text(QStringLiteral("security_mode"));
    // Converted to local time, unlike the creation times of banners or notifications.
    series.createdAt = row.dateTime(QStringLiteral("created_at")).toLocalTime();
    return series;
}

// Writes the same keys that fromJson reads.
QJsonObject TestSeries::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("duration_minutes"), durationMinutes},
        {QStringLiteral("security_mode"), securityMode},
        {QStringLiteral("created_at"), jsonDateTime(createdAt)},
    };
}

} // namespace qmc
