#pragma once

#include <QJsonObject>
#include <QString>

namespace qmc {

// A row of "student_test_answers": one answered question of a test attempt.
struct TestAnswer
{
    QString id;
    QString attemptId;
    QString questionId;
    QString selectedOption;
    bool isCorrect = false;

    [[nodiscard]] static TestAnswer fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const TestAnswer &) const = default;
};

} // namespace qmc
