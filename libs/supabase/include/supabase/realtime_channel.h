#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

namespace supabase {

class RealtimeClient;

// One Phoenix channel ("realtime:public:<table>:<n>") with postgres_changes bindings.
class RealtimeChannel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeChannel)

public:
    enum Status { Subscribed, ChannelError, TimedOut, Closed };
    Q_ENUM(Status)

    RealtimeChannel(RealtimeClient *client, QString topic, QJsonArray postgresChanges);
    ~RealtimeChannel() override;

    QString topic() const { return m_topic; }
    bool isJoined() const { return m_state == State::Joined; }

    // Joins now if the socket is open, else as soon as it opens; failed joins are retried.
    void subscribe();
    // Sends phx_leave (when joined) and stops retrying; emits nothing afterwards.
    void unsubscribe();

signals:
    // `status` is a Status; `details` explains an error.
    void statusChanged(int status, const QString &details);
    // The "data" object of a postgres_changes message (type, record, old_record, columns, ...).
    void postgresChange(const QJsonObject &data);

private:
    friend class RealtimeClient;
    enum class State { Closed, Joining, Joined, Errored, Leaving };

    void sendJoin();
    void handleMessage(const QString &event, const QJsonObject &payload, const QString &ref);
    void handleSocketOpen();
    void handleSocketClosed();
    void pushAccessToken(const QString &token);
    void scheduleRejoin();
    void reportError(Status status, const QString &details);

    RealtimeClient *m_client = nullptr;
    QString m_topic;
    QJsonArray m_postgresChanges;
    State m_state = State::Closed;
    QString m_joinRef;
    QTimer m_joinTimer;
    QTimer m_rejoinTimer;
    int m_rejoinAttempts = 0;
    bool m_wanted = false;
};

} // namespace supabase
