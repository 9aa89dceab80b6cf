/*
 * Converts a notification row to and from JSON across four fields.
 */
#include "features/notifications/domain/notification_model.h"

#include "core/json/json_field_reader.h"

namespace qmc {

NotificationModel NotificationModel::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    NotificationModel notification;
    notification.id = row.text(QStringLiteral("id"));
    notification.title = row.text(QStringLiteral("title"));
    notification.message = row.text(QStringLiteral("message"));
    // No toLocalTime here, unlike the exam and attempt times, so the value keeps the zone it was
    // parsed with.
    notification.createdAt = row.dateTime(QStringLiteral("created_at"));
    return notification;
}

// Writes back the same keys that fromJson reads.
QJsonObject NotificationModel::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("message"), message},
        {QStringLiteral("created_at"), jsonDateTime(createdAt)},
    };
}

} // namespace qmc
