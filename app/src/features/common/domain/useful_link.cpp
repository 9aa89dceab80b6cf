/*
 * Converts a useful-link row to and from JSON. The two nullable columns go through optional
 * readers on the way in and through jsonOrNull on the way out.
 */
#include "features/common/domain/useful_link.h"

#include "core/json/json_field_reader.h"

namespace qmc {

UsefulLink UsefulLink::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    UsefulLink link;
    link.id = row.text(QStringLiteral("id"));
    link.title = row.text(QStringLiteral("title"));
    link.primaryUrl = row.text(QStringLiteral("primary_url"));
    // An empty std::optional is distinct from an empty string, and toJson keeps that distinction.
    link.secondaryUrl = row.optionalText(QStringLiteral("secondary_url"));
    link.createdBy = row.optionalText(QStringLiteral("created_by"));
    link.createdAt = row.dateTime(QStringLiteral("created_at"));
    return link;
}

QJsonObject UsefulLink::toJson() const
{
    // Keys match fromJson one for one, so a round trip yields an equal link.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("primary_url"), primaryUrl},
        {QStringLiteral("secondary_url"), jsonOrNull(secondaryUrl)},
        {QStringLiteral("created_by"), jsonOrNull(createdBy)},
        {QStringLiteral("created_at"), jsonDateTime(createdAt)},
    };
}

} // namespace qmc
