#pragma once

#include "http/router.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace qmc::server {

// Accepts connections and serves HTTP/1.1 with keep-alive. Each connection is a coroutine
// on its own strand: header read (with timeout), route lookup, body read within the route's
// limit, the handler, the reply. A WebSocket upgrade hands the stream to the route's handler.
// Handlers of heavy routes run on a pool with one thread per core, the others on the
// connection's strand.
class HttpServer
{
public:
    HttpServer(boost::asio::io_context &io, const Router &router);
    ~HttpServer();

    // Binds and starts accepting; returns the bound endpoint (port 0 becomes a real port).
    boost::asio::ip::tcp::endpoint listen(const std::string &host, unsigned short port);

    // Stops accepting, closes idle connections, lets busy ones finish their request.
    // `drained` runs once no HTTP connection remains.
    void stop(std::function<void()> drained);

    std::size_t activeConnections() const;

private:
    struct Connection;
    void startAccepting();
    void runConnection(std::shared_ptr<Connection> connection);
    void finished(const std::shared_ptr<Connection> &connection);

    boost::asio::io_context &m_io;
    const Router &m_router;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    std::set<std::shared_ptr<Connection>> m_connections;
    std::function<void()> m_drained;
    boost::asio::thread_pool m_heavyWork;
};

// Runs the handler of a matched request and turns every exception into a reply.
HttpResponse dispatchRequest(const Router::Route &route, RequestContext &context);

} // namespace qmc::server
