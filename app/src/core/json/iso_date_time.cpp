#include "core/json/iso_date_time.h"

#include <QRegularExpression>

namespace qmc::iso {

namespace {

// Qt's ISO parser is lenient about trailing text in some versions; this pattern pins the
// accepted shape before Qt validates the calendar fields.
const QRegularExpression &acceptedShape()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    return pattern;
}

} // namespace

std::optional<QDateTime> parseDateTime(const QString &text)
{
    if (!acceptedShape().match(text).hasMatch())
        return std::nullopt;
    QString normalised = text;
    if (normalised.size() > 10 && normalised.at(10) == QLatin1Char(' '))
        normalised[10] = QLatin1Char('T');
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    const QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    if (parsed.timeSpec() == Qt::LocalTime)
        return parsed;
    return parsed.toUTC();
}

QString formatDateTime(const QDateTime &value)
{
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace qmc::iso
