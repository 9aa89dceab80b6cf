/*
 * Declares one WebSocket session that reads Phoenix channel frames, keeps a Channel for each
 * joined topic and pushes change events to it. Incoming text runs through readNext, handleText and
 * handle, which routes each message to join, updateToken or leave. Outgoing frames are queued in
 * m_outbox by send and written by writeNext. Each Channel keeps its join reference, its
 * postgres_changes bindings, the Caller and token it was joined with, and a timer for the token's
 * expiry. shutDownChannel and armExpiry act on a single topic's entry in m_channels.
 */
#pragma once

#include "auth/caller.h"
#include "http/http_types.h"
#include "realtime/change_binding.h"
#include "realtime/change_event.h"
#include "realtime/phoenix_message.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qmc::server {

class RealtimeHub;

// One client WebSocket speaking the Phoenix channel protocol: heartbeats, channel joins with
// postgres_changes bindings, access-token updates, leaves, and the pushed change events. All
// of its state lives on its strand; deliver() and close() may be called from any thread.
class RealtimeSession : public std::enable_shared_from_this<RealtimeSession>
{
public:
    RealtimeSession(std::shared_ptr<RealtimeHub> hub, std::uint64_t id, boost::beast::tcp_stream stream,
        PhoenixVersion version, std::string apiKey);
    ~RealtimeSession();
    RealtimeSession(const RealtimeSession &) = delete;
    RealtimeSession &operator=(const RealtimeSession &) = delete;

    void start(HttpRequest upgrade);
    void deliver(std::shared_ptr<const ChangeEvent> event);
    void close();

private:
    // State of one joined topic, stored in m_channels under its topic name; joinRef is kept so
    // that pushes on that topic can carry it.
    struct Channel
    {
        std::string joinRef;
        std::vector<ChangeBinding> bindings;
        Caller caller;
        std::string token;
        std::unique_ptr<boost::asio::steady_timer> expiry;
    };

    // Result of checkToken: when ok is true it carries the Caller and an optional expiry time;
    // otherwise reason explains the refusal.
    struct TokenCheck
    {
        bool ok = false;
        std::string reason;
        Caller caller;
        std::optional<std::int64_t> expiresAt;
    };

    void readNext();
    void handleText(std::string_view text);
    void handle(PhoenixMessage message);
    void join(const PhoenixMessage &message);
    void updateToken(const PhoenixMessage &message, Channel &channel);
    void leave(const PhoenixMessage &message);
    void shutDownChannel(const std::string &topic, const std::string &reason);
    void armExpiry(const std::string &topic, Channel &channel, std::optional<std::int64_t> expiresAt);
    void push(const std::string &topic, const Channel &channel, std::string event, boost::json::object payload);
    void dispatch(const ChangeEvent &event);
    // Const and used for both joins and token updates, so a token is judged the same way whichever
    // message brings it.
    TokenCheck checkToken(const std::string &token) const;

    void send(const PhoenixMessage &message);
    void writeNext();
    void fail();

    std::shared_ptr<RealtimeHub> m_hub;
    std::uint64_t m_id = 0;
    boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
    PhoenixVersion m_version = PhoenixVersion::V1;
    std::string m_apiKey;
    boost::beast::flat_buffer m_buffer;
    std::deque<std::string> m_outbox;
    // A Beast websocket stream allows only one asynchronous write at a time, so m_writing records
    // that a write is in flight and the outbox holds frames until it finishes.
    bool m_writing = false;
    bool m_closing = false;
    // Ordered map keyed by topic name; one session can hold several topics at once, each with its
    // own bindings and caller.
    std::map<std::string, Channel> m_channels;
};

} // namespace qmc::server
