/*
 * Declares Reply, a status and raw body with lazy JSON parsing, and BenchHttp, which owns its
 * io_context, TCP stream and read buffer, so each instance is exactly one connection.
 */
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/json/value.hpp>

#include <map>
#include <string>

namespace qmc::bench {

struct Reply
{
    // 0 means no response was received.
    int status = 0;
    std::string body;
    boost::json::value json() const;
};

// One blocking keep-alive HTTP/1.1 connection to 127.0.0.1; reconnects when the server closed it.
class BenchHttp
{
public:
    explicit BenchHttp(unsigned short port);

    Reply request(const std::string &method, const std::string &target,
        const std::map<std::string, std::string> &headers, const std::string &body = {});

private:
    void connect();

    unsigned short m_port = 0;
    boost::asio::io_context m_io;
    boost::beast::tcp_stream m_stream;
    boost::beast::flat_buffer m_buffer;
    bool m_connected = false;
};

} // namespace qmc::bench
