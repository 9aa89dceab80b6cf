#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace qmc {

// A row of "exams". Start and end arrive in UTC and are held in local time, which is what
// every countdown and card compares against.
struct Exam
{
    QString id;
    QString title;
    QDateTime startDatetime;
    QDateTime endDatetime;
    QString createdBy;
    QDateTime createdAt;
    QString securityLevel = QStringLiteral("strict");

    [[nodiscard]] static Exam fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const Exam &) const = default;
};

} // namespace qmc
