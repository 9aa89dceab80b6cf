#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>

namespace supabase {

class RealtimeChannel;

// The realtime socket (Phoenix protocol, vsn 1.0.0): connects when the first channel subscribes,
// sends a heartbeat every 25 s, reconnects after 1, 2, 4, 8 and then every 10 s, rejoins its
// channels after a reconnect, and pushes the access token to every joined channel on each change.
class RealtimeClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeClient)

public:
    RealtimeClient(const QUrl &projectUrl, const QString &anonKey, std::chrono::milliseconds heartbeatInterval,
        std::chrono::milliseconds pushTimeout, QObject *parent = nullptr);
    ~RealtimeClient() override;

    // The channel for a table's changes; `filter` is e.g. "batch_id=eq.12" or empty.
    RealtimeChannel *channel(const QString &table, const QString &filter = {});
    void removeChannel(RealtimeChannel *channel);

    void setAuth(const QString &accessToken);
    QString accessToken() const { return m_accessToken; }

    bool isConnected() const;
    void disconnectSocket();
    QUrl endpoint() const { return m_endpoint; }
    std::chrono::milliseconds pushTimeout() const { return m_pushTimeout; }

signals:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;

    void ensureConnected();
    QString send(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef = {},
        QString ref = {});
    QString nextRef();
    void onConnected();
    void onDisconnected();
    void onTextMessage(const QString &message);
    void sendHeartbeat();
    void scheduleReconnect();

    QUrl m_endpoint;
    QString m_accessToken;
    QString m_anonKey;
    std::chrono::milliseconds m_pushTimeout;
    QWebSocket m_socket;
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
    QString m_pendingHeartbeatRef;
    QHash<QString, QPointer<RealtimeChannel>> m_channels;
    quint64 m_ref = 0;
    quint64 m_channelCounter = 0;
    int m_reconnectAttempts = 0;
    bool m_wantConnection = false;
    bool m_closingOnPurpose = false;
};

} // namespace supabase
