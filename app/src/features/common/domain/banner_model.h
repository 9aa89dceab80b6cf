#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace qmc {

// A row of "banners"; rows written before "is_active" existed count as active.
struct BannerModel
{
    QString id;
    QString title;
    QString imageUrl;
    bool isActive = true;
    QDateTime createdAt;

    [[nodiscard]] static BannerModel fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const BannerModel &) const = default;
};

} // namespace qmc
