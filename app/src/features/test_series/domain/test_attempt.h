#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace qmc {

// A row of "student_test_attempts": one finished run of a test series.
struct TestAttempt
{
    QString id;
    QString testSeriesId;
    QString studentId;
    int score = 0;
    int totalQuestions = 0;
    int correctAnswers = 0;
    int wrongAnswers = 0;
    int timeTakenSeconds = 0;
    // Held in local time.
    QDateTime submittedAt;

    [[nodiscard]] static TestAttempt fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const TestAttempt &) const = default;
};

} // namespace qmc
