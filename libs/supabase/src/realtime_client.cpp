/*
 * Owns the single WebSocket to the realtime endpoint and routes its traffic to channels keyed by
 * topic. `ensureConnected` opens the socket. `onConnected` starts heartbeats and lets each channel
 * join. `onDisconnected` informs the channels and reconnects with growing delays unless the close
 * was deliberate. `m_wantConnection` and `m_closingOnPurpose` are shared between
 * `disconnectSocket`, `ensureConnected`, the error handler and the reconnect logic. Incoming JSON
 * is routed by `topic`, with the `phoenix` topic reserved for heartbeat replies. Channels are
 * created with this client as their QObject parent.
 */
#include <supabase/realtime_channel.h>
#include <supabase/realtime_client.h>

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRealtime, "qmc.supabase.realtime")

namespace supabase {

namespace {

QUrl websocketUrl(const QUrl &projectUrl, const QString &anonKey)
{
    QUrl url = projectUrl;
    url.setScheme(
        projectUrl.scheme().toLower() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(projectUrl.path() + QStringLiteral("/realtime/v1/websocket"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("apikey"), anonKey);
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
    url.setQuery(query);
    return url;
}

} // namespace

RealtimeClient::RealtimeClient(const QUrl &projectUrl, const QString &anonKey,
    std::chrono::milliseconds heartbeatInterval, std::chrono::milliseconds pushTimeout, QObject *parent)
    : QObject(parent), m_endpoint(websocketUrl(projectUrl, anonKey)), m_accessToken(anonKey), m_anonKey(anonKey),
      m_pushTimeout(pushTimeout)
{
    m_heartbeatTimer.setInterval(heartbeatInterval);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &RealtimeClient::ensureConnected);
    connect(&m_socket, &QWebSocket::connected, this, &RealtimeClient::onConnected);
    connect(&m_socket, &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &RealtimeClient::onTextMessage);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError) {
            qCInfo(lcRealtime) << "Realtime socket error:" << m_socket.errorString();
            // A second reconnect request while the timer runs is ignored by `scheduleReconnect`,
            // so an error and a following disconnect do not stack delays.
            if (m_socket.state() == QAbstractSocket::UnconnectedState)
                scheduleReconnect();
        });
}

RealtimeClient::~RealtimeClient()
{
    m_wantConnection = false;
    m_closingOnPurpose = true;
    // Channels are unsubscribed first, which sends their leaves while the socket may still be
    // open.
    for (const auto &channel : std::as_const(m_channels)) {
        if (channel)
            channel->unsubscribe();
    }
    // Detaching the signals first keeps `abort` from running `onDisconnected` and scheduling a
    // reconnect from the destructor.
    m_socket.disconnect(this);
    m_socket.abort();
}

RealtimeChannel *RealtimeClient::channel(const QString &table, const QString &filter)
{
    QJsonObject binding {{QStringLiteral("event"), QStringLiteral("*")},
        {QStringLiteral("schema"), QStringLiteral("public")}, {QStringLiteral("table"), table}};
    if (!filter.isEmpty())
        binding.insert(QStringLiteral("filter"), filter);
    const QString topic = QStringLiteral("realtime:public:%1:%2").arg(table).arg(++m_channelCounter);
    auto *created = new RealtimeChannel(this, topic, QJsonArray {binding});
    m_channels.insert(topic, created);
    return created;
}

void RealtimeClient::removeChannel(RealtimeChannel *channel)
{
    if (!channel)
        return;
    // The channel is unsubscribed before being unlisted, and its deletion is deferred to the event
    // loop.
    channel->unsubscribe();
    m_channels.remove(channel->topic());
    channel->deleteLater();
}

void RealtimeClient::setAuth(const QString &accessToken)
{
    // An unchanged token sends nothing to the channels.
    if (accessToken == m_accessToken)
        return;
    m_accessToken = accessToken;
    for (const auto &channel : std::as_const(m_channels)) {
        if (channel)
            channel->pushAccessToken(accessToken);
    }
}

bool RealtimeClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void RealtimeClient::disconnectSocket()
{
    m_wantConnection = false;
    m_closingOnPurpose = true;
    m_reconnectTimer.stop();
    m_socket.close();
}

void RealtimeClient::ensureConnected()
{
    m_wantConnection = true;
    // Calling this clears a previous deliberate close, so later drops reconnect again.
    m_closingOnPurpose = false;
    // This does nothing while a connection is open or pending, or while a reconnect timer is
    // waiting; that timer calls this method when it fires.
    if (m_socket.state() != QAbstractSocket::UnconnectedState || m_reconnectTimer.isActive())
        return;
    m_socket.open(m_endpoint);
}

QString RealtimeClient::nextRef()
{
    return QString::number(++m_ref);
}

QString RealtimeClient::send(
    const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef, QString ref)
{
    // The ref is returned so that the caller can match the reply, as `sendHeartbeat` does.
    if (ref.isEmpty())
        ref = nextRef();
    QJsonObject message {{QStringLiteral("topic"), topic}, {QStringLiteral("event"), event},
        {QStringLiteral("payload"), payload}, {QStringLiteral("ref"), ref}};
    if (!joinRef.isEmpty())
        message.insert(QStringLiteral("join_ref"), joinRef);
    // While disconnected, the message is dropped, but its ref is still returned.
    if (isConnected())
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return ref;
}

void RealtimeClient::onConnected()
{
    qCInfo(lcRealtime) << "Realtime socket connected";
    // A successful connection resets the reconnect delay to its first step.
    m_reconnectAttempts = 0;
    // A heartbeat from the previous connection must not count as unanswered on this one.
    m_pendingHeartbeatRef.clear();
    m_heartbeatTimer.start();
    for (const auto &channel : std::as_const(m_channels)) {
        if (channel)
            channel->handleSocketOpen();
    }
    emit connected();
}

void RealtimeClient::onDisconnected()
{
    qCInfo(lcRealtime) << "Realtime socket closed";
    m_heartbeatTimer.stop();
    m_pendingHeartbeatRef.clear();
    for (const auto &channel : std::as_const(m_channels)) {
        if (channel)
            channel->handleSocketClosed();
    }
    if (m_wantConnection && !m_closingOnPurpose)
        scheduleReconnect();
    emit disconnected();
}

void RealtimeClient::scheduleReconnect()
{
    if (!m_wantConnection || m_closingOnPurpose || m_reconnectTimer.isActive())
        return;
    // 1, 2, 4, 8, then every 10 seconds.
    const int delay = std::min(1000 << std::min(m_reconnectAttempts, 4), 10000);
    // The attempt count grows until `onConnected` resets it.
    ++m_reconnectAttempts;
    m_reconnectTimer.start(delay);
}

void RealtimeClient::onTextMessage(const QString &text)
{
    // Text that is not a JSON object yields an empty object, whose empty topic matches no channel.
    const auto message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = message.value(QLatin1String("topic")).toString();
    const QString event = message.value(QLatin1String("event")).toString();
    const QString ref = message.value(QLatin1String("ref")).toString();
    if (topic == QLatin1String("phoenix")) {
        // Messages on the `phoenix` topic never reach channels; a reply clears the pending
        // heartbeat only when its ref matches.
        if (event == QLatin1String("phx_reply") && ref == m_pendingHeartbeatRef)
            m_pendingHeartbeatRef.clear();
        return;
    }
    const auto channel = m_channels.value(topic);
    if (channel)
        channel->handleMessage(event, message.value(QLatin1String("payload")).toObject(), ref);
}

void RealtimeClient::sendHeartbeat()
{
    if (!isConnected())
        return;
    if (!m_pendingHeartbeatRef.isEmpty()) {
        // The last heartbeat went unanswered: the connection is dead even if the socket is not.
        qCInfo(lcRealtime) << "Realtime heartbeat timed out, reconnecting";
        m_socket.close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("heartbeat timeout"));
        return;
    }
    // The stored ref is checked on the next tick, so the server has one heartbeat interval to
    // reply.
    m_pendingHeartbeatRef = send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {});
}

} // namespace supabase
