/*
 * Reads typed values from one JSON row. Each accessor fetches its key from m_row, treats absent
 * and null as missing, and passes present values through a shared type check that throws
 * JsonParseError naming the key. required() serves the mandatory accessors, and its message tells
 * absent apart from null. The optional and fallback accessors treat absent and null alike. The
 * free jsonOrNull and jsonDateTime functions work in the other direction, turning values back into
 * JSON with dates in ISO form.
 */
#include "core/json/json_field_reader.h"

#include "core/json/iso_date_time.h"
#include "core/json/json_parse_error.h"

#include <QMetaType>
#include <QVariant>

#include <limits>

namespace qmc {

namespace {

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    // Undefined falls through to "nothing", which is how an absent key is described.
    return QStringLiteral("nothing");
}

[[noreturn]] void failType(const QString &key, const char *expected, const QJsonValue &value)
{
    // For example, key "age" holding "7" gives "must be an integer, found a string". The message
    // names only the type found, never the value.
    throw JsonParseError(key, QStringLiteral("must be %1, found %2").arg(QLatin1String(expected), typeName(value)));
}

bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

// m_row holds a reference, so the reader must not outlive the object it was given.
JsonFieldReader::JsonFieldReader(const QJsonObject &row) : m_row(row)
{ }

bool JsonFieldReader::isPresent(const QString &key) const
{
    return !isMissing(m_row.value(key));
}

QJsonValue JsonFieldReader::required(const QString &key, const char *expected) const
{
    const QJsonValue value = m_row.value(key);
    if (value.isUndefined())
        throw JsonParseError(key, QStringLiteral("is missing (%1 required)").arg(QLatin1String(expected)));
    if (value.isNull())
        throw JsonParseError(key, QStringLiteral("is null (%1 required)").arg(QLatin1String(expected)));
    return value;
}

QString JsonFieldReader::stringValue(const QString &key, const QJsonValue &value) const
{
    if (!value.isString())
        failType(key, "a string", value);
    return value.toString();
}

QString JsonFieldReader::text(const QString &key) const
{
    return stringValue(key, required(key, "a string"));
}

QString JsonFieldReader::textOr(const QString &key, const QString &fallback) const
{
    const QJsonValue value = m_row.value(key);
    // A present value of another type still throws; the fallback covers only absent or null.
    return isMissing(value) ? fallback : stringValue(key, value);
}

std::optional<QString> JsonFieldReader::optionalText(const QString &key) const
{
    const QJsonValue value = m_row.value(key);
    if (isMissing(value))
        return std::nullopt;
    return stringValue(key, value);
}

bool JsonFieldReader::booleanOr(const QString &key, bool fallback) const
{
    const QJsonValue value = m_row.value(key);
    if (isMissing(value))
        return fallback;
    if (!value.isBool())
        failType(key, "a boolean", value);
    return value.toBool();
}

bool JsonFieldReader::boolean(const QString &key) const
{
    const QJsonValue value = required(key, "a boolean");
    if (!value.isBool())
        failType(key, "a boolean", value);
    return value.toBool();
}

int JsonFieldReader::integer(const QString &key) const
{
    const QJsonValue value = required(key, "an integer");
    if (!value.isDouble())
        failType(key, "an integer", value);
    // Qt keeps integral JSON numbers as 64-bit integers and everything else as double.
    const QVariant number = value.toVariant();
    // A number parsed as 7 arrives as LongLong and passes, while 7.5 arrives as a double and fails
    // here.
    if (number.typeId() != QMetaType::LongLong)
        throw JsonParseError(key, QStringLiteral("must be an integer, found a non-integral number"));
    const qlonglong wide = number.toLongLong();
    // For example, 3000000000 fits in a qlonglong but exceeds 2147483647, so it throws rather than
    // wrapping.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        throw JsonParseError(key, QStringLiteral("is out of the integer range"));
    return static_cast<int>(wide);
}

QDateTime JsonFieldReader::dateTimeValue(const QString &key, const QJsonValue &value) const
{
    if (!value.isString())
        failType(key, "a date-time string", value);
    // Values with a zone come back in UTC; values without one come back as local time.
    const std::optional<QDateTime> parsed = iso::parseDateTime(value.toString());
    if (!parsed)
        throw JsonParseError(key, QStringLiteral("is not an ISO-8601 date-time"));
    return *parsed;
}

QDateTime JsonFieldReader::dateTime(const QString &key) const
{
    return dateTimeValue(key, required(key, "a date-time string"));
}

std::optional<QDateTime> JsonFieldReader::optionalDateTime(const QString &key) const
{
    const QJsonValue value = m_row.value(key);
    if (isMissing(value))
        return std::nullopt;
    return dateTimeValue(key, value);
}

QJsonValue jsonOrNull(const std::optional<QString> &value)
{
    // An empty optional becomes null, while a present empty string stays "".
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOrNull(const std::optional<QDateTime> &value)
{
    // A present UTC value is written in the form "2024-04-30T08:00:00.000Z".
    return value ? jsonDateTime(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonDateTime(const QDateTime &value)
{
    return iso::formatDateTime(value);
}

} // namespace qmc
