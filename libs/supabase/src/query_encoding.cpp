/*
 * Builds the text pieces of a request to the `/rest/v1/` endpoint: a select list without stray
 * white space, single filter values, parenthesised in-lists, a quoted column list, and the final
 * URL. The functions keep no state and do not call each other, except that `inList` falls back to
 * `filterValue` and `restUrl` percent-encodes through `encodeComponent`.
 */
#include "query_encoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace supabase::detail {

QString cleanSelect(const QString &columns)
{
    QString cleaned;
    // The flag flips at every double quote, and the quote itself is still kept, so `a, "b c"`
    // becomes `a,"b c"`.
    bool quoted = false;
    for (const QChar c : columns) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c.isSpace() && !quoted)
            continue;
        cleaned.append(c);
    }
    return cleaned;
}

QString filterValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // QJsonDocument cannot hold a bare number, so the value is wrapped in a one-element array,
        // written compactly, and stripped of its brackets: 3.0 gives `[3]`, then `3`.
        const QByteArray json = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QString inList(const QJsonArray &values)
{
    QStringList elements;
    for (const auto &value : values) {
        if (value.isString()) {
            QString text = value.toString();
            // Backslashes are doubled before quotes are escaped, so the backslash added for a
            // quote is not doubled again: `a"b\` becomes `"a\"b\\"`.
            text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            text.replace(QLatin1Char('"'), QLatin1String("\\\""));
            elements.append(QLatin1Char('"') + text + QLatin1Char('"'));
        } else {
            // An empty array gives `()`.
            elements.append(filterValue(value));
        }
    }
    return QLatin1Char('(') + elements.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString columnList(const QJsonArray &rows)
{
    QStringList columns;
    QSet<QString> seen;
    for (const auto &row : rows) {
        // QJsonObject returns its keys sorted, so columns come in row order and, within a row, in
        // alphabetical order. A row that is not an object adds nothing.
        for (const auto &key : row.toObject().keys()) {
            if (!seen.contains(key)) {
                seen.insert(key);
                columns.append(QLatin1Char('"') + key + QLatin1Char('"'));
            }
        }
    }
    return columns.join(QLatin1Char(','));
}

QString encodeComponent(const QString &text)
{
    // Non-ASCII text is encoded as UTF-8 bytes first, so `a b` gives `a%20b`.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QUrl restUrl(const QUrl &base, const QString &table, const QList<QPair<QString, QString>> &query)
{
    QStringList parts;
    for (const auto &[key, value] : query)
        parts.append(encodeComponent(key) + QLatin1Char('=') + encodeComponent(value));
    // Every part is already percent-encoded, so the whole URL is ASCII and `toLatin1` loses
    // nothing. With no query items, no `?` is added.
    QString text = base.toString(QUrl::FullyEncoded) + QStringLiteral("/rest/v1/") + encodeComponent(table);
    if (!parts.isEmpty())
        text += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
}

} // namespace supabase::detail
