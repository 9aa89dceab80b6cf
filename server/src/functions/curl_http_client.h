#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qmc::server {

// A blocking HTTPS client over one reused libcurl handle, so consecutive calls to the same host
// share a kept-alive connection. Not thread-safe: one caller at a time.
class CurlHttpClient
{
public:
    struct Reply
    {
        long status = 0; // 0 when no HTTP reply arrived
        std::string body;
        std::string transportError;
    };

    explicit CurlHttpClient(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    ~CurlHttpClient();
    CurlHttpClient(const CurlHttpClient &) = delete;
    CurlHttpClient &operator=(const CurlHttpClient &) = delete;

    Reply post(const std::string &url, const std::vector<std::string> &headers, const std::string &body);

private:
    void *m_handle = nullptr;
    std::chrono::milliseconds m_timeout;
};

} // namespace qmc::server
