#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qmc {

// Typed, strict access to the columns of one backend row. Every accessor throws
// JsonParseError naming the key when the value is missing (for required fields) or has the
// wrong JSON type. Defaults apply only to a missing key or a JSON null, never to a value of
// another type.
class JsonFieldReader
{
public:
    explicit JsonFieldReader(const QJsonObject &row);

    [[nodiscard]] bool isPresent(const QString &key) const;

    [[nodiscard]] QString text(const QString &key) const;
    [[nodiscard]] QString textOr(const QString &key, const QString &fallback) const;
    [[nodiscard]] std::optional<QString> optionalText(const QString &key) const;

    [[nodiscard]] bool booleanOr(const QString &key, bool fallback) const;
    [[nodiscard]] bool boolean(const QString &key) const;

    // Only an exact JSON integer within the range of int; 7.5, "7" or true fail.
    [[nodiscard]] int integer(const QString &key) const;

    [[nodiscard]] QDateTime dateTime(const QString &key) const;
    [[nodiscard]] std::optional<QDateTime> optionalDateTime(const QString &key) const;

private:
    [[nodiscard]] QJsonValue required(const QString &key, const char *expected) const;
    [[nodiscard]] QString stringValue(const QString &key, const QJsonValue &value) const;
    [[nodiscard]] QDateTime dateTimeValue(const QString &key, const QJsonValue &value) const;

    const QJsonObject &m_row;
};

// Values for toJson: absent optionals become JSON null.
[[nodiscard]] QJsonValue jsonOrNull(const std::optional<QString> &value);
[[nodiscard]] QJsonValue jsonOrNull(const std::optional<QDateTime> &value);
[[nodiscard]] QJsonValue jsonDateTime(const QDateTime &value);

} // namespace qmc
