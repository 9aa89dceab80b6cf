#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qmc {

// A row of "questions" (a scheduled exam's question). The correct option is one of "A" to
// "D"; for a student who has not yet submitted, the backend sends it as "".
struct Question
{
    QString id;
    QString examId;
    QString questionText;
    QString optionA;
    QString optionB;
    QString optionC;
    QString optionD;
    QString correctOption;
    std::optional<QString> imageUrl;

    [[nodiscard]] static Question fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const Question &) const = default;
};

} // namespace qmc
