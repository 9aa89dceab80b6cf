/*
 * Runs a real HttpServer on one I/O thread and a loopback port to check that a route registered as
 * Heavy, while its handler is blocked, does not stop a light route from answering. Requests go
 * through get, which drives a full asynchronous connect, write and read on its own io_context so
 * the test thread can wait on the result.
 */
#include "http/http_server.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace qmc::server {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;

// One GET over a fresh connection; gives up after five seconds instead of hanging the test
// (a tcp_stream's timeout covers only asynchronous operations).
std::string get(unsigned short port, const std::string &target)
{
    asio::io_context io;
    beast::tcp_stream stream(io);
    // Version 11 is HTTP/1.1.
    HttpRequest request(http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1");
    beast::flat_buffer buffer;
    HttpResponse response;
    std::string result;
    // Returns true so it can sit in e && failed(e): it records the error message and ends the
    // chain.
    const auto failed = [&](beast::error_code error) {
        result = "failed: " + error.message();
        return true;
    };
    // Set once before connecting, so the deadline covers the whole chain.
    stream.expires_after(std::chrono::seconds(5));
    stream.async_connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&](beast::error_code e) {
        if (e && failed(e))
            return;
        http::async_write(stream, request, [&](beast::error_code e, std::size_t) {
            if (e && failed(e))
                return;
            http::async_read(stream, buffer, response, [&](beast::error_code e, std::size_t) {
                if (!(e && failed(e)))
                    result = response.body();
            });
        });
    });
    io.run();
    return result;
}

Handler answering(std::string body)
{
    return [body = std::move(body)](const RequestContext &context) {
        HttpResponse response(http::status::ok, context.request.version());
        response.body() = body;
        // Sets Content-Length from the body.
        response.prepare_payload();
        return response;
    };
}

// With a single I/O thread, a heavy handler that has not finished must not hold up a light one.
TEST(HttpServer, HeavyRoutesLeaveTheIoThreadsFree)
{
    std::promise<void> entered, release;
    Router router;
    router.add(
        http::verb::get, "/heavy",
        [&, respond = answering("heavy")](const RequestContext &context) {
            entered.set_value();
            // Holds the thread running this handler until the test releases it.
            release.get_future().wait();
            return respond(context);
        },
        kDefaultBodyLimit, Router::Cost::Heavy);
    router.add(http::verb::get, "/light", answering("light"));

    asio::io_context io;
    HttpServer server(io, router);
    // Port 0 lets the system pick a free port; port() reports the one chosen.
    const unsigned short port = server.listen("127.0.0.1", 0).port();
    std::thread ioThread([&io] { io.run(); });

    auto heavy = std::async(std::launch::async, [port] { return get(port, "/heavy"); });
    // Ensures the light request is sent only while the heavy handler is blocked.
    entered.get_future().wait();
    EXPECT_EQ(get(port, "/light"), "light");
    // A zero wait: the heavy request must still be pending.
    EXPECT_EQ(heavy.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Must come before heavy.get(), which would otherwise wait out the client's five-second
    // deadline.
    release.set_value();
    EXPECT_EQ(heavy.get(), "heavy");

    // The callback stops the io_context so io.run returns and the thread can be joined.
    server.stop([&io] { io.stop(); });
    ioThread.join();
}

} // namespace
} // namespace qmc::server
