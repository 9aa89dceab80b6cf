#pragma once

#include <QJsonObject>
#include <QString>

namespace supabase {

// The auth service's user. `raw` keeps every field the service sent.
struct User
{
    QString id;
    QString email;
    QString role;
    QJsonObject userMetadata;
    QJsonObject appMetadata;
    QJsonObject raw;

    // Throws supabase::Exception when the object has no "id".
    static User fromJson(const QJsonObject &json);
    bool operator==(const User &) const = default;
};

} // namespace supabase
