#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace qmc {

// A row of "notifications". The administrator writes "created_at" as local wall-clock time,
// so it is kept as parsed.
struct NotificationModel
{
    QString id;
    QString title;
    QString message;
    QDateTime createdAt;

    [[nodiscard]] static NotificationModel fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const NotificationModel &) const = default;
};

} // namespace qmc
