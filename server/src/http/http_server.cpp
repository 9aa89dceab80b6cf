/*
 * Accepts TCP connections on a strand and runs one coroutine per connection. Every connection sits
 * in a set guarded by a mutex. Each session reads a header under an idle timeout and looks up the
 * route, which sets the body limit. Oversized bodies are answered with 413 and drained. An upgrade
 * hands the stream to the route's handler; otherwise the handler runs inline or on the heavy-work
 * pool, and the reply is written. The loop repeats while keep-alive holds. stop() sets a flag,
 * closes the acceptor, cancels idle sessions and runs the drained callback once the set is empty,
 * either at once or from finished().
 */
#include "http/http_server.h"

#include "http/api_error.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <array>
#include <iostream>
#include <thread>

namespace qmc::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

namespace {

// The idle limit covers the wait for the next header; the request limit runs from the end of the
// header through the body read and the reply write.
constexpr auto kIdleTimeout = std::chrono::seconds(75);
constexpr auto kRequestTimeout = std::chrono::seconds(30);

// Only the path is percent-decoded; the query stays raw for QueryParams::parse. "/a%20b?x=1" gives
// the path "/a b" and the query "x=1".
void splitTarget(std::string_view target, std::string &path, std::string &query)
{
    auto question = target.find('?');
    path = percentDecode(target.substr(0, question), false);
    query = question == std::string_view::npos ? std::string {} : std::string(target.substr(question + 1));
}

HttpResponse plainError(const HttpRequest &request, ApiErrorKind kind, const std::string &message)
{
    return renderError(ApiError(kind, message), request);
}

} // namespace

// stop() reads idle from another thread, hence the atomic; handedOff tells the session not to
// close a stream it gave to an upgrade handler.
struct HttpServer::Connection
{
    explicit Connection(tcp::socket socket) : stream(std::move(socket)) { }
    beast::tcp_stream stream;
    std::atomic<bool> idle = true;
    bool handedOff = false;
    std::string remoteAddress;
};

// Catching ApiError before std::exception matters, because ApiError derives from runtime_error and
// would otherwise be logged as a 500.
HttpResponse dispatchRequest(const Router::Route &route, RequestContext &context)
{
    try {
        auto response = route.handler(context);
        response.keep_alive(context.request.keep_alive());
        return response;
    } catch (const ApiError &error) {
        return renderError(error, context.request);
    } catch (const std::exception &error) {
        std::cerr << "request " << context.request.method_string() << " " << context.path << " failed: " << error.what()
                  << std::endl;
        return plainError(context.request, ApiErrorKind::Internal, "Internal server error");
    }
}

// The acceptor gets its own strand; the pool has at least one thread even when
// hardware_concurrency() reports 0.
HttpServer::HttpServer(asio::io_context &io, const Router &router)
    : m_io(io), m_router(router), m_acceptor(asio::make_strand(io)),
      m_heavyWork(std::max(1u, std::thread::hardware_concurrency()))
{ }

HttpServer::~HttpServer() = default;

tcp::endpoint HttpServer::listen(const std::string &host, unsigned short port)
{
    tcp::resolver resolver(m_io);
    auto results
        = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service);
    // Only the first resolved endpoint is used; reuse_address is set before bind so a restart can
    // take the port again right away.
    tcp::endpoint endpoint = results.begin()->endpoint();
    m_acceptor.open(endpoint.protocol());
    m_acceptor.set_option(asio::socket_base::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen(asio::socket_base::max_listen_connections);
    startAccepting();
    return m_acceptor.local_endpoint();
}

void HttpServer::startAccepting()
{
    // Each accepted socket gets its own strand. An error or a stop ends the chain, because the
    // accept is not re-armed.
    m_acceptor.async_accept(asio::make_strand(m_io), [this](beast::error_code ec, tcp::socket socket) {
        if (ec || m_stopping)
            return;
        auto connection = std::make_shared<Connection>(std::move(socket));
        beast::error_code endpointError;
        auto remote = connection->stream.socket().remote_endpoint(endpointError);
        connection->remoteAddress = endpointError ? std::string("unknown") : remote.address().to_string();
        {
            std::lock_guard lock(m_mutex);
            // The connection joins the set before its session starts, so stop() can see it and
            // cancel it.
            m_connections.insert(connection);
        }
        runConnection(connection);
        startAccepting();
    });
}

void HttpServer::runConnection(std::shared_ptr<Connection> connection)
{
    // The coroutine holds server and the shared_ptr by value, which keeps the Connection alive
    // until finished(); buffer lives across requests so pipelined bytes are kept.
    auto session = [](HttpServer *server, std::shared_ptr<Connection> c) -> asio::awaitable<void> {
        beast::flat_buffer buffer;
        try {
            for (;;) {
                // The connection is marked idle while it waits for a header, the only wait stop()
                // cancels.
                c->idle = true;
                if (server->m_stopping)
                    break;
                http::request_parser<http::string_body> parser;
                // A header larger than 64 KiB fails the read, which ends the connection without a
                // reply.
                parser.header_limit(64 * 1024);
                // The limit depends on the route, known only once the header is in; Beast checks a
                // Content-Length against it while parsing the header, so it is checked below instead.
                parser.body_limit(boost::none);
                c->stream.expires_after(kIdleTimeout);
                co_await http::async_read_header(c->stream, buffer, parser, asio::use_awaitable);
                c->idle = false;
                c->stream.expires_after(kRequestTimeout);

                std::string path, query;
                splitTarget(parser.get().target(), path, query);
                bool upgrade = beast::websocket::is_upgrade(parser.get());
                auto match = server->m_router.find(parser.get().method(), path, upgrade);
                // Unmatched requests still read their body, up to kDefaultBodyLimit, before the
                // 404 or 405.
                const std::size_t bodyLimit = match.route ? match.route->bodyLimit : kDefaultBodyLimit;
                parser.body_limit(bodyLimit);

                beast::error_code ec;
                // A declared Content-Length over the limit is refused before any body is read; a
                // chunked body hits body_limit during the read instead.
                if (parser.content_length() && *parser.content_length() > bodyLimit)
                    ec = http::error::body_limit;
                else
                    co_await http::async_read(c->stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
                if (ec == http::error::body_limit) {
                    // The copied header has keep-alive off, so the 413 tells the client the
                    // connection closes.
                    HttpRequest head(parser.get().base());
                    head.keep_alive(false);
                    auto response = plainError(head, ApiErrorKind::PayloadTooLarge, "Payload Too Large");
                    // A reply that closes the connection completes with end_of_stream; it was sent.
                    beast::error_code ignored;
                    co_await http::async_write(c->stream, response, asio::redirect_error(asio::use_awaitable, ignored));
                    // Closing with the rest of the body unread would reset the connection and
                    // lose the reply on the client's side; read and drop it for a moment first.
                    c->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                    c->stream.expires_after(std::chrono::seconds(5));
                    std::array<char, 16384> scratch;
                    std::size_t drained = 0;
                    // Draining stops after 64 MiB, after 5 seconds, or on the first error or end
                    // of stream.
                    while (drained < 64 * 1024 * 1024) {
                        auto n = co_await c->stream.async_read_some(
                            asio::buffer(scratch), asio::redirect_error(asio::use_awaitable, ignored));
                        if (ignored)
                            break;
                        drained += n;
                    }
                    // After a 413 the connection always ends.
                    break;
                }
                // Any other read error is thrown as system_error and caught below, ending the
                // connection without a log line.
                if (ec)
                    throw beast::system_error(ec);
                HttpRequest request = parser.release();

                // The upgrade handler takes over the stream; the timer is switched off so the
                // stream's lifetime is the handler's to manage.
                if (match.route && match.route->upgrade) {
                    c->handedOff = true;
                    c->stream.expires_never();
                    match.route->upgrade(std::move(c->stream), std::move(request), c->remoteAddress);
                    break;
                }

                HttpResponse response;
                // pathKnown means the path exists for another method, which gives 405 rather than
                // 404.
                if (!match.route) {
                    response = match.pathKnown
                        ? plainError(request, ApiErrorKind::MethodNotAllowed, "Method Not Allowed")
                        : plainError(request, ApiErrorKind::NotFound, "no Route matched with those values");
                } else {
                    RequestContext context {request, path, QueryParams::parse(query), match.params, c->remoteAddress};
                    // The pool lambda captures context and match by reference, which stays valid
                    // because the session waits for the handler to finish.
                    if (match.route->cost == Router::Cost::Heavy) {
                        // Resumes on this connection's strand once the pool has run the handler.
                        response = co_await asio::co_spawn(
                            server->m_heavyWork,
                            [&]() -> asio::awaitable<HttpResponse> {
                                co_return dispatchRequest(*match.route, context);
                            },
                            asio::use_awaitable);
                    } else {
                        response = dispatchRequest(*match.route, context);
                    }
                }
                // Once stopping, each busy connection closes after its current reply.
                if (server->m_stopping)
                    response.keep_alive(false);
                beast::error_code writeError;
                co_await http::async_write(c->stream, response, asio::redirect_error(asio::use_awaitable, writeError));
                // A failed write or a reply without keep-alive ends the loop.
                if (writeError || !response.keep_alive())
                    break;
            }
        } catch (const beast::system_error &) {
            // Timeouts, resets and cancellations simply end the connection.
        } catch (const std::exception &error) {
            std::cerr << "connection from " << c->remoteAddress << " failed: " << error.what() << std::endl;
        }
        // Shutting down the send side before close lets the peer see an orderly end; a handed-off
        // stream is left alone.
        if (!c->handedOff) {
            beast::error_code ignored;
            c->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            c->stream.close();
        }
        // Every session ends here, whether it left by break or by an exception.
        server->finished(c);
    };
    asio::co_spawn(connection->stream.get_executor(), session(this, connection), asio::detached);
}

// The callback is taken out under the lock with exchange, so it runs at most once, and it runs
// after the lock is released.
void HttpServer::finished(const std::shared_ptr<Connection> &connection)
{
    std::function<void()> drained;
    {
        std::lock_guard lock(m_mutex);
        m_connections.erase(connection);
        if (m_stopping && m_connections.empty() && m_drained)
            drained = std::exchange(m_drained, nullptr);
    }
    if (drained)
        drained();
}

void HttpServer::stop(std::function<void()> drained)
{
    // The flag is set first, so the accept handler and every session loop see it.
    m_stopping = true;
    // The acceptor is closed on its own strand, where the pending async_accept runs.
    asio::post(m_acceptor.get_executor(), [this] {
        beast::error_code ignored;
        m_acceptor.close(ignored);
    });
    std::function<void()> now;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &connection : m_connections) {
            // Cancelling an idle connection aborts its header read; busy connections finish, and
            // their reply goes out without keep-alive.
            if (connection->idle)
                asio::post(connection->stream.get_executor(), [connection] { connection->stream.cancel(); });
        }
        // With no connections left, the callback runs at once, outside the lock.
        if (m_connections.empty())
            now = std::move(drained);
        else
            m_drained = std::move(drained);
    }
    if (now)
        now();
}

std::size_t HttpServer::activeConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

} // namespace qmc::server
