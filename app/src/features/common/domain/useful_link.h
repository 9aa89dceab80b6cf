/*
 * A useful-link row with one required URL and two optional fields.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qmc {

// A row of "useful_links".
struct UsefulLink
{
    QString id;
    QString title;
    QString primaryUrl;
    // Optional, unlike primaryUrl.
    std::optional<QString> secondaryUrl;
    std::optional<QString> createdBy;
    QDateTime createdAt;

    [[nodiscard]] static UsefulLink fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    // Compares every member, so an empty string and an absent value differ.
    bool operator==(const UsefulLink &) const = default;
};

} // namespace qmc
