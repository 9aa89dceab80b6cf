/*
 * Serves one realtime WebSocket connection. start accepts the upgrade and begins a read loop, and
 * each text frame is decoded and routed to heartbeat, join, leave or token handling. Joined
 * channels hold the caller, the token, the parsed bindings and an expiry timer. dispatch turns hub
 * events into postgres_changes pushes for the channels whose bindings match and whose caller may
 * read the row. All handlers run on the connection's own strand, and writes go out one at a time
 * from a bounded queue; fail closes the socket and drops all state.
 */
#include "realtime/realtime_session.h"

#include "auth/caller_resolver.h"
#include "auth/jwt.h"
#include "core/data_directory.h"
#include "core/server_context.h"
#include "core/timestamp.h"
#include "http/api_error.h"
#include "realtime/realtime_hub.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <iostream>

namespace qmc::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Incoming messages over 1 MiB fail the read, which closes the session through fail.
constexpr std::size_t kMaxMessageBytes = 1024 * 1024;
constexpr std::size_t kMaxChannels = 100;
// Once this many encoded messages wait unsent, send closes the socket.
constexpr std::size_t kMaxQueuedMessages = 10000;

// Moves the connection onto a strand of its own, so that every handler of this session runs
// serialised without binding each one explicitly.
beast::tcp_stream onOwnStrand(beast::tcp_stream stream, asio::io_context &io)
{
    // The native handle is released and rewrapped in a socket whose executor is a new strand.
    // Error codes from this step are ignored.
    auto &socket = stream.socket();
    beast::error_code ec;
    const auto protocol = socket.local_endpoint(ec).protocol();
    const auto handle = socket.release(ec);
    return beast::tcp_stream(asio::ip::tcp::socket(asio::make_strand(io), protocol, handle));
}

std::string channelName(const std::string &topic)
{
    // Strips the "realtime:" prefix, 9 characters, so "realtime:room" gives "room".
    return topic.starts_with("realtime:") ? topic.substr(9) : topic;
}

} // namespace

RealtimeSession::RealtimeSession(std::shared_ptr<RealtimeHub> hub, std::uint64_t id, beast::tcp_stream stream,
    PhoenixVersion version, std::string apiKey)
    : m_hub(std::move(hub)), m_id(id), m_ws(onOwnStrand(std::move(stream), m_hub->context().io())), m_version(version),
      m_apiKey(std::move(apiKey))
{ }

RealtimeSession::~RealtimeSession()
{
    // Removes this session from the hub's map once nothing else holds it.
    m_hub->sessionEnded(m_id);
}

void RealtimeSession::start(HttpRequest upgrade)
{
    m_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    m_ws.read_message_max(kMaxMessageBytes);
    // The request is kept in a shared pointer because async_accept reads it until the handshake
    // completes.
    auto request = std::make_shared<HttpRequest>(std::move(upgrade));
    asio::dispatch(m_ws.get_executor(), [self = shared_from_this(), request] {
        self->m_ws.async_accept(*request, [self, request](beast::error_code ec) {
            if (ec)
                return self->fail();
            self->readNext();
        });
    });
}

void RealtimeSession::deliver(std::shared_ptr<const ChangeEvent> event)
{
    // Delivery is posted onto the strand, so dispatch never runs at the same time as the session's
    // other handlers. The shared event stays alive until then.
    asio::post(m_ws.get_executor(), [self = shared_from_this(), event = std::move(event)] { self->dispatch(*event); });
}

void RealtimeSession::close()
{
    asio::post(m_ws.get_executor(), [self = shared_from_this()] {
        // Repeated close calls send only one close frame.
        if (self->m_closing)
            return;
        self->m_closing = true;
        self->m_ws.async_close(websocket::close_code::going_away, [self](beast::error_code) {});
    });
}

void RealtimeSession::readNext()
{
    m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        // Any read error ends the loop. No further read is queued after fail.
        if (ec)
            return self->fail();
        if (self->m_ws.got_text()) {
            const std::string text = beast::buffers_to_string(self->m_buffer.data());
            self->handleText(text);
        } else {
            // Binary frames carry broadcast payloads, which this server does not offer.
            PhoenixMessage error;
            error.topic = "phoenix";
            error.event = "phx_error";
            error.payload = boost::json::object {{"reason", "binary frames are not supported"}};
            self->send(error);
        }
        // The buffer is emptied after every message so the next read starts clean.
        self->m_buffer.consume(self->m_buffer.size());
        self->readNext();
    });
}

void RealtimeSession::handleText(std::string_view text)
{
    std::string error;
    auto message = PhoenixMessage::decode(text, m_version, &error);
    if (!message) {
        // Nothing to address a reply to; say what was wrong and keep the socket.
        PhoenixMessage reply;
        reply.topic = "phoenix";
        reply.event = "phx_reply";
        reply.payload
            = boost::json::object {{"status", "error"}, {"response", boost::json::object {{"reason", error}}}};
        return send(reply);
    }
    handle(std::move(*message));
}

void RealtimeSession::handle(PhoenixMessage message)
{
    // Messages on the phoenix topic are answered directly. Only heartbeat succeeds.
    if (message.topic == "phoenix") {
        if (message.event == "heartbeat")
            return send(PhoenixMessage::reply(message, "ok", boost::json::object()));
        return send(PhoenixMessage::reply(
            message, "error", boost::json::object {{"reason", "unknown event " + message.event}}));
    }
    // Joins are handled before the channel lookup because they may name a topic that is not joined
    // yet.
    if (message.event == "phx_join")
        return join(message);
    const auto channel = m_channels.find(message.topic);
    if (channel == m_channels.end())
        return send(PhoenixMessage::reply(message, "error", boost::json::object {{"reason", "unmatched topic"}}));
    if (message.event == "phx_leave")
        return leave(message);
    if (message.event == "access_token")
        return updateToken(message, channel->second);
    send(PhoenixMessage::reply(
        message, "error", boost::json::object {{"reason", "unsupported event " + message.event}}));
}

// Returns ok with a caller and an optional expiry, or a reason for the refusal.
RealtimeSession::TokenCheck RealtimeSession::checkToken(const std::string &token) const
{
    ServerContext &context = m_hub->context();
    TokenCheck check;
    // New-style publishable keys are not JWTs: the channel keeps the socket's own key then.
    const std::string effective = token.empty() || token.starts_with("sb_") ? m_apiKey : token;
    const auto now = unixSeconds(nowUtc());
    const auto jwt = verifyJwt(effective, context.dataDir().jwtSecret(), now);
    // The reason says how many seconds ago exp passed, as in "Token has expired 30 seconds ago".
    // It uses 0 when the claim is missing.
    if (jwt.expired) {
        std::int64_t ago = 0;
        if (const auto *exp = jwt.claims.if_contains("exp"); exp && exp->is_number())
            ago = now - exp->to_number<std::int64_t>();
        check.reason = "Token has expired " + std::to_string(ago) + " seconds ago";
        return check;
    }
    // The anon key is let through even when it does not verify as a JWT.
    if (!jwt.valid && effective != context.callers().anonKey()) {
        check.reason = "The token provided is not a valid JWT";
        return check;
    }
    try {
        check.caller = context.callers().resolveToken(m_apiKey, effective);
    } catch (const ApiError &error) {
        check.reason = error.message;
        return check;
    }
    // expiresAt stays empty when there is no numeric exp, so such a channel gets no expiry timer.
    if (const auto *exp = jwt.claims.if_contains("exp"); exp && exp->is_number())
        check.expiresAt = exp->to_number<std::int64_t>();
    check.ok = true;
    return check;
}

void RealtimeSession::join(const PhoenixMessage &message)
{
    const auto refuse = [&](const std::string &reason) {
        send(PhoenixMessage::reply(message, "error", boost::json::object {{"reason", reason}}));
    };
    if (!message.topic.starts_with("realtime:"))
        return refuse("unmatched topic");
    // The limit counts only new topics, so a rejoin of an existing topic is still allowed at 100
    // channels.
    if (!m_channels.contains(message.topic) && m_channels.size() >= kMaxChannels)
        return refuse("ChannelRateLimitReached: Too many channels");

    const auto &payload = message.payload.as_object();
    std::string token;
    // access_token wins over user_token, and only a non-empty string counts.
    for (const char *key : {"access_token", "user_token"}) {
        if (const auto *value = payload.if_contains(key); value && value->is_string() && token.empty())
            token = std::string(value->as_string());
    }
    TokenCheck check = checkToken(token);
    if (!check.ok)
        return refuse("InvalidJWTToken: " + check.reason);

    Channel channel;
    // The join_ref falls back to the ref and then to an empty string. Later pushes and the expiry
    // check use it.
    channel.joinRef = message.joinRef.value_or(message.ref.value_or(""));
    channel.caller = check.caller;
    channel.token = token;
    boost::json::array echoed;
    const boost::json::value *config = payload.if_contains("config");
    const boost::json::value *changes
        = config && config->is_object() ? config->as_object().if_contains("postgres_changes") : nullptr;
    if (changes && !changes->is_null()) {
        if (!changes->is_array())
            return refuse("Error parsing `postgres_changes` params: must be a list");
        for (const auto &params : changes->as_array()) {
            std::string error;
            auto binding = ChangeBinding::parse(params, &error);
            // One bad binding refuses the whole join. Because nothing has been erased yet, an
            // existing channel on the topic is kept.
            if (!binding)
                return refuse(error);
            echoed.push_back(binding->echo());
            channel.bindings.push_back(std::move(*binding));
        }
    }
    // A second join of a joined topic replaces the channel, as Phoenix does.
    m_channels.erase(message.topic);
    // The channel is stored before the reply and the system push, and before armExpiry, so the
    // timer refers to the stored entry.
    auto &stored = m_channels[message.topic] = std::move(channel);
    send(PhoenixMessage::reply(message, "ok", boost::json::object {{"postgres_changes", std::move(echoed)}}));
    // The "Subscribed to PostgreSQL" system message is pushed only when there are bindings, and
    // always after the ok reply.
    if (!stored.bindings.empty()) {
        push(message.topic, stored, "system",
            {{"channel", channelName(message.topic)}, {"extension", "postgres_changes"},
                {"message", "Subscribed to PostgreSQL"}, {"status", "ok"}});
    }
    armExpiry(message.topic, stored, check.expiresAt);
}

void RealtimeSession::updateToken(const PhoenixMessage &message, Channel &channel)
{
    // No reply: clients send this as a fire-and-forget push.
    const auto *value = message.payload.as_object().if_contains("access_token");
    if (!value || !value->is_string())
        return;
    const std::string token(value->as_string());
    // A publishable key, or the token already in use, leaves the channel unchanged.
    if (token.starts_with("sb_") || token == channel.token)
        return;
    TokenCheck check = checkToken(token);
    // A rejected new token closes the channel instead of keeping the old caller.
    if (!check.ok)
        return shutDownChannel(message.topic, check.reason);
    channel.token = token;
    channel.caller = check.caller;
    armExpiry(message.topic, channel, check.expiresAt);
}

void RealtimeSession::leave(const PhoenixMessage &message)
{
    m_channels.erase(message.topic);
    send(PhoenixMessage::reply(message, "ok", boost::json::object()));
}

void RealtimeSession::shutDownChannel(const std::string &topic, const std::string &reason)
{
    const auto found = m_channels.find(topic);
    if (found == m_channels.end())
        return;
    // The client gets the system error first and then phx_close, whose ref is the join_ref, before
    // the channel is forgotten.
    push(topic, found->second, "system",
        {{"extension", "system"}, {"status", "error"}, {"message", reason}, {"channel", channelName(topic)}});
    PhoenixMessage closed;
    closed.topic = topic;
    closed.event = "phx_close";
    closed.joinRef = found->second.joinRef;
    closed.ref = found->second.joinRef;
    send(closed);
    m_channels.erase(found);
}

void RealtimeSession::armExpiry(const std::string &topic, Channel &channel, std::optional<std::int64_t> expiresAt)
{
    // Replacing the timer destroys the old one, which cancels its pending wait with an error, so
    // its handler does nothing.
    channel.expiry.reset();
    if (!expiresAt)
        return;
    channel.expiry = std::make_unique<asio::steady_timer>(m_ws.get_executor());
    const auto remaining = std::chrono::seconds(*expiresAt - unixSeconds(nowUtc()));
    // An exp already in the past gives a zero wait, so the channel closes right away.
    channel.expiry->expires_after(std::max(remaining, std::chrono::seconds(0)));
    // The handler holds only a weak pointer, so a pending timer does not keep the session alive.
    channel.expiry->async_wait([weak = weak_from_this(), topic, joinRef = channel.joinRef](beast::error_code ec) {
        auto self = weak.lock();
        if (ec || !self)
            return;
        const auto found = self->m_channels.find(topic);
        // The join_ref check leaves alone a channel that was rejoined under the same topic after
        // this wait was queued.
        if (found == self->m_channels.end() || found->second.joinRef != joinRef)
            return;
        self->shutDownChannel(topic, "Token has expired 0 seconds ago");
    });
}

void RealtimeSession::push(
    const std::string &topic, const Channel &channel, std::string event, boost::json::object payload)
{
    PhoenixMessage message;
    message.topic = topic;
    message.event = std::move(event);
    // Pushes carry the channel's join_ref but no ref, since they answer no request.
    message.joinRef = channel.joinRef;
    message.payload = std::move(payload);
    send(message);
}

void RealtimeSession::dispatch(const ChangeEvent &event)
{
    for (const auto &[topic, channel] : m_channels) {
        std::vector<std::int64_t> ids;
        for (const auto &binding : channel.bindings) {
            // Every matching binding of a channel adds its id, and the channel gets at most one
            // push for the event.
            if (binding.matches(event.schema, event.table, event.type, event.subjectRow()))
                ids.push_back(binding.id());
        }
        if (ids.empty())
            continue;
        // The read policy is consulted only for channels with a match. An exception counts as a
        // denial and is logged.
        bool allowed = false;
        try {
            allowed = m_hub->canRead(channel.caller, event);
        } catch (const std::exception &error) {
            std::cerr << "realtime: read check failed: " << error.what() << std::endl;
        }
        if (allowed)
            push(topic, channel, "postgres_changes", event.payloadFor(ids));
    }
}

void RealtimeSession::send(const PhoenixMessage &message)
{
    // Once closing, messages are dropped silently.
    if (m_closing)
        return;
    if (m_outbox.size() >= kMaxQueuedMessages) {
        // A client that stops reading must not make the server hold unbounded memory for it.
        std::cerr << "realtime: a client fell too far behind; closing its socket" << std::endl;
        return fail();
    }
    // Messages are encoded when they are queued, in the session's framing. Only one write chain
    // runs at a time.
    m_outbox.push_back(message.encode(m_version));
    if (!m_writing)
        writeNext();
}

void RealtimeSession::writeNext()
{
    // Clearing m_writing here lets the next send restart the write chain.
    if (m_outbox.empty() || m_closing) {
        m_writing = false;
        return;
    }
    m_writing = true;
    m_ws.text(true);
    m_ws.async_write(asio::buffer(m_outbox.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec)
            return self->fail();
        // The front entry is popped only after its write completes, because the buffer points into
        // it.
        self->m_outbox.pop_front();
        self->writeNext();
    });
}

void RealtimeSession::fail()
{
    // m_closing stops later sends and writes. Closing the socket aborts pending reads and writes,
    // whose handlers then see an error.
    m_closing = true;
    m_outbox.clear();
    m_channels.clear();
    beast::error_code ignored;
    beast::get_lowest_layer(m_ws).socket().close(ignored);
}

} // namespace qmc::server
