/*
 * Shared Beast aliases for requests and responses with string bodies, and the default body size
 * limit of 1 MiB.
 */
#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace qmc::server {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

inline constexpr std::size_t kDefaultBodyLimit = 1024 * 1024;

} // namespace qmc::server
