#pragma once

#include <supabase/stream_query.h>
#include <supabase/stream_rows.h>
#include <supabase/supabase_exception.h>

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>

namespace supabase {

class RealtimeChannel;

// A live table: after the first REST load and after every change it emits the whole sorted list.
// A subscription problem is reported through errorOccurred() and the stream stays open (the
// channel retries and reloads once it is subscribed again). A failed REST load or a close by the
// server ends the stream: errorOccurred() (for the load) and then closed(); nothing follows.
// A listener that connects late reads latest() first.
class TableStream final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableStream)

public:
    explicit TableStream(const StreamQuery &query, QObject *parent = nullptr);
    ~TableStream() override;

    std::optional<QJsonArray> latest() const { return m_latest; }
    bool isClosed() const { return m_closed; }
    // The last reported error (a SupabaseException), for listeners that want the typed object.
    std::exception_ptr lastError() const { return m_lastError; }

signals:
    void rowsChanged(const QJsonArray &rows);
    // `text` is the error's text form, e.g. "PostgrestException(message: ...)".
    void errorOccurred(const QString &text);
    void closed();

private:
    void onStatus(int status, const QString &details);
    void onChange(const QJsonObject &data);
    void reload();
    void emitRows();
    void fail(std::exception_ptr error, const QString &text, bool terminal);
    void close();
    static QCoro::Task<> load(QPointer<TableStream> self, QueryBuilder query, quint64 generation);

    StreamQuery m_query;
    StreamRows m_rows;
    QPointer<RealtimeChannel> m_channel;
    std::optional<QJsonArray> m_latest;
    std::exception_ptr m_lastError;
    bool m_closed = false;
    bool m_subscribedOnce = false;
    quint64 m_loadGeneration = 0;
};

} // namespace supabase
