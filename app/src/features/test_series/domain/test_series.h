#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace qmc {

// A row of "test_series": a practice test counted down from its duration.
struct TestSeries
{
    QString id;
    QString title;
    int durationMinutes = 0;
    QString securityMode;
    // Held in local time.
    QDateTime createdAt;

    [[nodiscard]] static TestSeries fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const TestSeries &) const = default;
};

} // namespace qmc
