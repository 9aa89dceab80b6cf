/*
 * Converts a banner row between a JSON object and the struct, using the same five keys in both
 * directions.
 */
#include "features/common/domain/banner_model.h"

#include "core/json/json_field_reader.h"

namespace qmc {

BannerModel BannerModel::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    BannerModel banner;
    banner.id = row.text(QStringLiteral("id"));
    banner.title = row.text(QStringLiteral("title"));
    banner.imageUrl = row.text(QStringLiteral("image_url"));
    // The fallback of true matches the member's default.
    banner.isActive = row.booleanOr(QStringLiteral("is_active"), true);
    banner.createdAt = row.dateTime(QStringLiteral("created_at"));
    return banner;
}

QJsonObject BannerModel::toJson() const
{
    // Each key mirrors one in fromJson, so a converted banner reads back into an equal value.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("image_url"), imageUrl},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("created_at"), jsonDateTime(createdAt)},
    };
}

} // namespace qmc
