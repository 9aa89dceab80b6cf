/*
 * A plain outgoing request made of a method, a URL, an ordered header list and a raw body, with
 * case-insensitive header lookup and replacement.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace supabase::detail {

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        // Returns the first match by case-insensitive name, or an empty array when none matches.
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    void setHeader(const QByteArray &name, const QByteArray &value)
    {
        // Overwrites the first case-insensitive match in place, keeping its position and original
        // spelling; only a new name is appended.
        for (auto &[key, current] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                current = value;
                return;
            }
        }
        headers.append({name, value});
    }
};

} // namespace supabase::detail
