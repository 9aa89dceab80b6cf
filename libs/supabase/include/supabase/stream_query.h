#pragma once

#include <supabase/query_builder.h>

#include <QJsonValue>
#include <QStringList>

#include <memory>

namespace supabase {

class Client;
class TableStream;

// Describes a realtime stream of one table; listen() starts it.
//
//   std::unique_ptr<TableStream> feed =
//       client.from("notifications").stream({"id"}).order("created_at", supabase::Descending).listen();
//   QObject::connect(feed.get(), &TableStream::rowsChanged, page, [](const QJsonArray& rows) { ... });
class StreamQuery
{
public:
    StreamQuery(Client *client, QString table, QStringList primaryKey);

    StreamQuery &order(const QString &column, SortDirection direction = Descending);
    StreamQuery &limit(int count);
    // One equality filter, applied to both the REST load and the subscription.
    StreamQuery &eq(const QString &column, const QJsonValue &value);

    // Starts the REST load and the subscription at once. Destroying the stream leaves its channel.
    std::unique_ptr<TableStream> listen() const;
    operator std::unique_ptr<TableStream>() const;

private:
    friend class TableStream;

    Client *m_client = nullptr;
    QString m_table;
    QStringList m_primaryKey;
    QString m_orderColumn;
    SortDirection m_direction = Descending;
    std::optional<int> m_limit;
    QString m_filterColumn;
    QJsonValue m_filterValue;
};

} // namespace supabase
