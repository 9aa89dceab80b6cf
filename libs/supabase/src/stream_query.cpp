/*
 * Collects a live query's table, primary key, order, limit and one equality filter through
 * chainable setters. listen, or converting to a TableStream pointer, gives a copy of these
 * settings to a new stream.
 */
#include <supabase/stream_query.h>
#include <supabase/table_stream.h>

namespace supabase {

StreamQuery::StreamQuery(Client *client, QString table, QStringList primaryKey)
    : m_client(client), m_table(std::move(table)), m_primaryKey(std::move(primaryKey))
{ }

StreamQuery &StreamQuery::order(const QString &column, SortDirection direction)
{
    m_orderColumn = column;
    m_direction = direction;
    return *this;
}

StreamQuery &StreamQuery::limit(int count)
{
    m_limit = count;
    return *this;
}

// A second call replaces the earlier filter, since only one column and value are kept.
StreamQuery &StreamQuery::eq(const QString &column, const QJsonValue &value)
{
    m_filterColumn = column;
    m_filterValue = value;
    return *this;
}

std::unique_ptr<TableStream> StreamQuery::listen() const
{
    return std::make_unique<TableStream>(*this);
}

StreamQuery::operator std::unique_ptr<TableStream>() const
{
    return listen();
}

} // namespace supabase
