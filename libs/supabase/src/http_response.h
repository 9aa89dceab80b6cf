/*
 * A received HTTP answer whose header map is keyed by lower-case names.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace supabase::detail {

struct HttpResponse
{
    int status = 0;
    QString reason;
    QByteArray body;
    // Names in lower case.
    QHash<QByteArray, QByteArray> headers;

    // True only for 2xx; the default status 0 counts as a failure.
    bool ok() const { return status >= 200 && status < 300; }
    // Lowercases the requested name so lookups ignore case.
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

} // namespace supabase::detail
