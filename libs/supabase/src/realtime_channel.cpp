/*
 * Runs one subscription's join lifecycle over the socket shared through `RealtimeClient`.
 * `subscribe` sends a `phx_join`, or asks the client to connect so that `handleSocketOpen` can
 * join later. `handleMessage` matches replies by join ref and moves the state from Joining to
 * Joined or Errored. Timeouts and server errors schedule rejoins with growing delays. `m_wanted`
 * records whether the subscription is still wanted: `subscribe` sets it, and both `unsubscribe`
 * and a server `phx_close` clear it. The client routes each message and socket event for this
 * topic into these handlers.
 */
#include <supabase/realtime_channel.h>
#include <supabase/realtime_client.h>

#include <QJsonDocument>

#include <algorithm>

namespace supabase {

RealtimeChannel::RealtimeChannel(RealtimeClient *client, QString topic, QJsonArray postgresChanges)
    : QObject(client), m_client(client), m_topic(std::move(topic)), m_postgresChanges(std::move(postgresChanges))
{
    m_joinTimer.setSingleShot(true);
    m_rejoinTimer.setSingleShot(true);
    // Only a join still pending times out. After the state becomes Errored, a late reply to that
    // join fails the state check in `handleMessage` and is dropped.
    connect(&m_joinTimer, &QTimer::timeout, this, [this] {
        if (m_state != State::Joining)
            return;
        m_state = State::Errored;
        reportError(TimedOut, QStringLiteral("no reply to the join within %1 ms").arg(m_client->pushTimeout().count()));
        scheduleRejoin();
    });
    connect(&m_rejoinTimer, &QTimer::timeout, this, [this] {
        // If the socket is down when this fires, nothing happens; `handleSocketOpen` joins again
        // once the client reconnects.
        if (m_wanted && m_client->isConnected() && m_state != State::Joined)
            sendJoin();
    });
}

RealtimeChannel::~RealtimeChannel() = default;

void RealtimeChannel::subscribe()
{
    m_wanted = true;
    if (m_client->isConnected())
        sendJoin();
    else
        m_client->ensureConnected();
}

void RealtimeChannel::unsubscribe()
{
    m_wanted = false;
    m_joinTimer.stop();
    m_rejoinTimer.stop();
    // A leave is sent only when the server may count this channel as joined. It is tagged with the
    // current join ref.
    if ((m_state == State::Joined || m_state == State::Joining) && m_client->isConnected())
        m_client->send(m_topic, QStringLiteral("phx_leave"), {}, m_joinRef);
    m_state = State::Closed;
}

void RealtimeChannel::sendJoin()
{
    const QJsonObject config {
        {QStringLiteral("broadcast"), QJsonObject {{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
        {QStringLiteral("presence"),
            QJsonObject {{QStringLiteral("key"), QString()}, {QStringLiteral("enabled"), false}}},
        {QStringLiteral("postgres_changes"), m_postgresChanges},
        {QStringLiteral("private"), false},
    };
    const QJsonObject payload {
        {QStringLiteral("config"), config}, {QStringLiteral("access_token"), m_client->accessToken()}};
    m_state = State::Joining;
    // Each join takes a fresh ref and uses it as both `join_ref` and `ref`, so replies and closes
    // that belong to an earlier join no longer match.
    m_joinRef = m_client->nextRef();
    m_client->send(m_topic, QStringLiteral("phx_join"), payload, m_joinRef, m_joinRef);
    m_joinTimer.start(m_client->pushTimeout());
}

void RealtimeChannel::handleMessage(const QString &event, const QJsonObject &payload, const QString &ref)
{
    if (event == QLatin1String("phx_reply")) {
        // This drops replies to other pushes and to joins that were superseded or timed out.
        if (ref != m_joinRef || m_state != State::Joining)
            return;
        m_joinTimer.stop();
        if (payload.value(QLatin1String("status")).toString() == QLatin1String("ok")) {
            m_state = State::Joined;
            // Resetting the count makes the next failure start again from the shortest rejoin
            // delay.
            m_rejoinAttempts = 0;
            emit statusChanged(Subscribed, {});
        } else {
            m_state = State::Errored;
            const auto response = payload.value(QLatin1String("response")).toObject();
            // When the server gives no `reason`, the whole response object is reported as compact
            // JSON.
            const QString reason = response.contains(QLatin1String("reason"))
                ? response.value(QLatin1String("reason")).toString()
                : QString::fromUtf8(QJsonDocument(response).toJson(QJsonDocument::Compact));
            reportError(ChannelError, reason);
            scheduleRejoin();
        }
    } else if (event == QLatin1String("postgres_changes")) {
        emit postgresChange(payload.value(QLatin1String("data")).toObject());
    } else if (event == QLatin1String("system")) {
        if (payload.value(QLatin1String("status")).toString() == QLatin1String("error"))
            reportError(ChannelError, payload.value(QLatin1String("message")).toString());
    } else if (event == QLatin1String("phx_close")) {
        // A message with an empty ref is taken as meant for this channel. A message carrying
        // another join's ref is ignored.
        if (!ref.isEmpty() && ref != m_joinRef)
            return;
        m_wanted = false;
        m_joinTimer.stop();
        m_rejoinTimer.stop();
        m_state = State::Closed;
        emit statusChanged(Closed, {});
    } else if (event == QLatin1String("phx_error")) {
        if (!ref.isEmpty() && ref != m_joinRef)
            return;
        m_state = State::Errored;
        reportError(ChannelError, QStringLiteral("the server reported a channel error"));
        scheduleRejoin();
    }
}

void RealtimeChannel::handleSocketOpen()
{
    if (m_wanted && m_state != State::Joined && m_state != State::Joining)
        sendJoin();
}

void RealtimeChannel::handleSocketClosed()
{
    // Errored and Closed channels stay as they are. A channel that was joined or joining does not
    // schedule a rejoin here; it rejoins through `handleSocketOpen` after the client reconnects.
    if (m_state != State::Joined && m_state != State::Joining)
        return;
    m_joinTimer.stop();
    m_state = State::Errored;
    if (m_wanted)
        reportError(ChannelError, QStringLiteral("the realtime connection was lost"));
}

void RealtimeChannel::pushAccessToken(const QString &token)
{
    // Only a joined channel needs the push, because `sendJoin` always reads the client's current
    // token.
    if (m_state == State::Joined)
        m_client->send(m_topic, QStringLiteral("access_token"), {{QStringLiteral("access_token"), token}}, m_joinRef);
}

void RealtimeChannel::scheduleRejoin()
{
    if (!m_wanted)
        return;
    // Attempts 0 to 3 wait 1000, 2000, 4000 and 8000 ms. From attempt 4 on, the shift gives 16000,
    // which is capped to 10000.
    const int delay = std::min(1000 << std::min(m_rejoinAttempts, 4), 10000);
    ++m_rejoinAttempts;
    m_rejoinTimer.start(delay);
}

void RealtimeChannel::reportError(Status status, const QString &details)
{
    emit statusChanged(status, details);
}

} // namespace supabase
