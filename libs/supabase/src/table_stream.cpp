/*
 * Keeps a live, ordered and limited copy of a table's rows. The constructor opens a realtime
 * channel filtered like the query and starts a REST load alongside it. A load's rows replace the
 * whole set, and INSERT, UPDATE and DELETE events patch it through the row set. Each change emits
 * rowsChanged with the limited rows. Channel errors and timeouts are reported but leave the stream
 * open, while a failed load or a Closed status ends it, after which late results and events are
 * ignored.
 */
#include <supabase/client.h>
#include <supabase/realtime_channel.h>
#include <supabase/realtime_client.h>
#include <supabase/realtime_subscribe_exception.h>
#include <supabase/table_stream.h>

#include "query_encoding.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStream, "qmc.supabase.stream")

namespace supabase {

TableStream::TableStream(const StreamQuery &query, QObject *parent)
    : QObject(parent), m_query(query), m_rows(query.m_primaryKey)
{
    if (!m_query.m_orderColumn.isEmpty())
        m_rows.setOrder(m_query.m_orderColumn, m_query.m_direction);
    if (m_query.m_limit)
        m_rows.setLimit(*m_query.m_limit);

    // The realtime filter uses the REST form column=eq.value, with the value as
    // detail::filterValue encodes it. With no filter column, the channel is unfiltered.
    const QString filter = m_query.m_filterColumn.isEmpty()
        ? QString()
        : m_query.m_filterColumn + QString::fromUtf8("=eq.") + detail::filterValue(m_query.m_filterValue);
    m_channel = m_query.m_client->realtime().channel(m_query.m_table, filter);
    connect(m_channel.data(), &RealtimeChannel::statusChanged, this, &TableStream::onStatus);
    connect(m_channel.data(), &RealtimeChannel::postgresChange, this, &TableStream::onChange);
    // The subscription and the first load run side by side; changes that arrive before the
    // load are overwritten by it.
    m_channel->subscribe();
    reload();
}

TableStream::~TableStream()
{
    if (m_channel)
        m_query.m_client->realtime().removeChannel(m_channel);
}

void TableStream::reload()
{
    QueryBuilder query = m_query.m_client->from(m_query.m_table).select();
    if (!m_query.m_filterColumn.isEmpty())
        query.eq(m_query.m_filterColumn, m_query.m_filterValue);
    if (!m_query.m_orderColumn.isEmpty())
        query.order(m_query.m_orderColumn, m_query.m_direction);
    if (m_query.m_limit)
        query.limit(*m_query.m_limit);
    // Each reload takes a new generation number, and load drops any result whose number is no
    // longer the latest. So when two reloads overlap, only the second one's rows are applied.
    load(this, query, ++m_loadGeneration);
}

QCoro::Task<> TableStream::load(QPointer<TableStream> self, QueryBuilder query, quint64 generation)
{
    QJsonArray rows;
    std::exception_ptr error;
    QString text;
    try {
        rows = co_await query.execute();
    } catch (const SupabaseException &failure) {
        error = std::current_exception();
        text = failure.toString();
    } catch (const std::exception &failure) {
        error = std::current_exception();
        text = QString::fromUtf8("Exception: ") + QString::fromUtf8(failure.what());
    }
    // self is a QPointer because the stream may be destroyed while the request is awaited. In that
    // case, or once the stream is closed or superseded, the result is discarded.
    if (!self || self->m_closed || generation != self->m_loadGeneration)
        co_return;
    if (error) {
        self->fail(error, text, true);
        co_return;
    }
    self->m_rows.replaceAll(rows);
    self->emitRows();
}

void TableStream::onStatus(int status, const QString &details)
{
    switch (static_cast<RealtimeChannel::Status>(status)) {
    case RealtimeChannel::Subscribed:
        // The first subscription races the first load; later ones may have missed changes.
        if (m_subscribedOnce)
            reload();
        m_subscribedOnce = true;
        break;
    case RealtimeChannel::ChannelError:
    case RealtimeChannel::TimedOut: {
        const RealtimeSubscribeException error(
            status == RealtimeChannel::TimedOut ? QString::fromUtf8("timedOut") : QString::fromUtf8("channelError"),
            details);
        // Passed as non-terminal, so the stream stays open and the error is only recorded and
        // signalled. A later Subscribed status after the first one triggers a reload.
        fail(std::make_exception_ptr(error), error.toString(), false);
        break;
    }
    case RealtimeChannel::Closed:
        close();
        break;
    }
}

void TableStream::onChange(const QJsonObject &data)
{
    if (m_closed)
        return;
    // The change type is read from type, falling back to eventType when type is absent or not a
    // string. Any other type is ignored without a signal.
    const QString type = data.value(QLatin1String("type")).toString(data.value(QLatin1String("eventType")).toString());
    if (type == QLatin1String("INSERT")) {
        m_rows.applyInsert(data.value(QLatin1String("record")).toObject());
    } else if (type == QLatin1String("UPDATE")) {
        m_rows.applyUpdate(data.value(QLatin1String("record")).toObject());
    } else if (type == QLatin1String("DELETE")) {
        // A delete whose old_record matches no held row by primary key emits nothing.
        if (!m_rows.applyDelete(data.value(QLatin1String("old_record")).toObject()))
            return;
    } else {
        return;
    }
    emitRows();
}

void TableStream::emitRows()
{
    m_latest = m_rows.rows();
    emit rowsChanged(*m_latest);
}

void TableStream::fail(std::exception_ptr error, const QString &text, bool terminal)
{
    qCInfo(lcStream).noquote() << "Stream of" << m_query.m_table << "reported:" << text;
    m_lastError = error;
    emit errorOccurred(text);
    if (terminal)
        close();
}

void TableStream::close()
{
    // Idempotent, so the channel is removed and closed is emitted once, even when a load failure
    // and a Closed status both arrive.
    if (m_closed)
        return;
    m_closed = true;
    if (m_channel) {
        m_query.m_client->realtime().removeChannel(m_channel);
        m_channel.clear();
    }
    emit closed();
}

} // namespace supabase
