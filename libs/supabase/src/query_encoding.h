#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace supabase::detail {

// A select list with the white space outside double quotes removed.
QString cleanSelect(const QString &columns);
// A filter value as text: strings as they are, numbers in their shortest form, true/false/null.
QString filterValue(const QJsonValue &value);
// "(\"a\",\"b\")" with every text quoted and `\` and `"` escaped; numbers and booleans bare.
QString inList(const QJsonArray &values);
// "\"a\",\"b\"": the union of the rows' keys in first-seen order, each double-quoted.
QString columnList(const QJsonArray &rows);
// <base>/rest/v1/<table>?<query>, every key and value percent-encoded.
QUrl restUrl(const QUrl &base, const QString &table, const QList<QPair<QString, QString>> &query);
// Percent-encodes everything but the unreserved characters.
QString encodeComponent(const QString &text);

} // namespace supabase::detail
