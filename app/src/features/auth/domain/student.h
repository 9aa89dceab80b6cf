#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qmc {

// A row of "students". The id is the auth user id; rows that carry a non-null
// "auth_user_id" take that column as the id instead of "id".
struct Student
{
    QString id;
    QString fullName;
    QString email;
    QString phone;
    std::optional<QString> address;
    std::optional<QString> pincode;
    // Local midnight of the birth day as registration wrote it; kept exactly as parsed.
    std::optional<QDateTime> dob;
    bool isVerified = false;
    bool isBanned = false;
    QString role = QStringLiteral("student");
    QDateTime createdAt;

    // Throws JsonParseError naming the key on a missing required key or a wrong type.
    [[nodiscard]] static Student fromJson(const QJsonObject &json);
    // Leaves out "created_at": nothing downstream needs it.
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const Student &) const = default;
};

} // namespace qmc
