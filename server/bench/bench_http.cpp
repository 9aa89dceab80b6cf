/*
 * A blocking HTTP/1.1 client: request() connects lazily, writes one request, reads one response,
 * and keeps the connection open for the next call. If the server answers without keep-alive, or
 * any step throws, the connection is dropped and the request is tried once more on a fresh one.
 */
#include "bench_http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>

namespace qmc::bench {
namespace http = boost::beast::http;

boost::json::value Reply::json() const
{
    boost::system::error_code ec;
    auto value = boost::json::parse(body, ec);
    // A body that is not JSON gives a null value instead of an exception, so callers can test
    // is_array() and similar.
    return ec ? boost::json::value() : value;
}

BenchHttp::BenchHttp(unsigned short port) : m_port(port), m_stream(m_io)
{ }

void BenchHttp::connect()
{
    m_stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), m_port));
    // Disabling Nagle keeps small requests from being held back while waiting for an ACK.
    m_stream.socket().set_option(boost::asio::ip::tcp::no_delay(true));
    // Leftover bytes from a previous connection must not be parsed as the next response.
    m_buffer.clear();
    m_connected = true;
}

Reply BenchHttp::request(const std::string &method, const std::string &target,
    const std::map<std::string, std::string> &headers, const std::string &body)
{
    // At most two attempts; if both throw, the Reply returned at the end has status 0 and an empty
    // body.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (!m_connected)
                connect();
            // 11 selects HTTP/1.1, whose default keep-alive lets the connection be reused.
            http::request<http::string_body> request(http::string_to_verb(method), target, 11);
            request.set(http::field::host, "127.0.0.1");
            for (const auto &[name, value] : headers)
                request.set(name, value);
            request.body() = body;
            request.prepare_payload();
            http::write(m_stream, request);
            http::response<http::string_body> response;
            http::read(m_stream, m_buffer, response);
            if (!response.keep_alive()) {
                m_stream.close();
                m_connected = false;
            }
            return {static_cast<int>(response.result_int()), std::move(response.body())};
        } catch (const std::exception &) {
            // The server may have closed an idle keep-alive connection: retry once on a new one.
            boost::system::error_code ignored;
            m_stream.socket().close(ignored);
            m_connected = false;
        }
    }
    return {};
}

} // namespace qmc::bench
