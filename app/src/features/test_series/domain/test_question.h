/*
 * A test-series question row with an optional image and four text options.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qmc {

// A row of "test_series_questions".
struct TestQuestion
{
    QString id;
    QString testSeriesId;
    QString questionText;
    // Absent when the question has no image.
    std::optional<QString> imageUrl;
    QString optionA;
    QString optionB;
    QString optionC;
    QString optionD;
    QString correctOption;

    [[nodiscard]] static TestQuestion fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    // Compares every member, including the optional image URL.
    bool operator==(const TestQuestion &) const = default;
};

} // namespace qmc
