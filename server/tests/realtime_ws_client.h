/*
 * Wraps a blocking Beast websocket over a private io_context. Connecting and writing are
 * synchronous, while reads run as a self-rearming async chain that only moves forward inside
 * next(). The inbox deque and the closed flag are the state shared between the read handler and
 * the calls that wait on it.
 */
#pragma once

// A test client for the realtime socket: one read is always outstanding, received frames queue
// up, and next() waits for one with a deadline, so a test can also show that nothing arrives.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace qmc::server::testing {

class RealtimeWsClient
{
public:
    RealtimeWsClient(unsigned short port, const std::string &apiKey, const std::string &vsn = "1.0.0") : m_ws(m_io)
    {
        namespace asio = boost::asio;
        asio::ip::tcp::resolver resolver(m_io);
        asio::connect(m_ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
        // apikey and vsn are sent as query parameters of the upgrade request. The default vsn
        // "1.0.0" asks for V1 framing.
        m_ws.handshake("127.0.0.1", "/realtime/v1/websocket?apikey=" + apiKey + "&vsn=" + vsn);
        // Arms the first read before returning. Frames that arrive earlier wait in the socket
        // until next() runs the context.
        read();
    }

    void sendText(const std::string &text) { m_ws.write(boost::asio::buffer(text)); }
    void send(const boost::json::value &message) { sendText(boost::json::serialize(message)); }

    std::optional<boost::json::value> next(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_inbox.empty() && !m_closed && std::chrono::steady_clock::now() < deadline) {
            // run_one_until leaves the context stopped once it runs out of work, so the context
            // must be restarted before each round.
            m_io.restart();
            m_io.run_one_until(deadline);
        }
        // Frames already queued are still returned after a close. Nothing is returned only when
        // the inbox is empty.
        if (m_inbox.empty())
            return std::nullopt;
        auto text = std::move(m_inbox.front());
        m_inbox.pop_front();
        return boost::json::parse(text);
    }

    // Skips frames until one with this event (V1 objects) arrives.
    std::optional<boost::json::value> nextEvent(
        const std::string &event, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        // Each next() call gets the full timeout, so the total wait can exceed it while other
        // frames keep arriving. Non-object frames, such as V2 arrays, are skipped.
        while (auto message = next(timeout)) {
            if (message->is_object() && message->at("event") == event.c_str())
                return message;
        }
        return std::nullopt;
    }

    bool closed() const { return m_closed; }

private:
    void read()
    {
        m_ws.async_read(m_buffer, [this](boost::beast::error_code ec, std::size_t) {
            // Any error, including a clean close, ends the chain without re-arming and marks the
            // client closed.
            if (ec) {
                m_closed = true;
                return;
            }
            m_inbox.push_back(boost::beast::buffers_to_string(m_buffer.data()));
            // Clearing the buffer keeps one frame's bytes from being prefixed to the next.
            m_buffer.consume(m_buffer.size());
            read();
        });
    }

    boost::asio::io_context m_io;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> m_ws;
    boost::beast::flat_buffer m_buffer;
    std::deque<std::string> m_inbox;
    bool m_closed = false;
};

} // namespace qmc::server::testing
