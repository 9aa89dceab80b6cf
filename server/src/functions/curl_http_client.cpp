/*
 * Wraps one libcurl easy handle to make blocking POST requests and collect the reply's body,
 * status and any transport error. Global libcurl setup runs once per process, before the first
 * handle is created, and the handle lives as long as the client.
 */
#include "functions/curl_http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace qmc::server {
namespace {

// Returning the full count tells libcurl every byte was taken; any other value makes it abort the
// transfer.
std::size_t appendBody(char *data, std::size_t size, std::size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlHttpClient::CurlHttpClient(std::chrono::milliseconds timeout) : m_timeout(timeout)
{
    globalInit();
    // This may return null; post then reports a transport error instead of using the handle.
    m_handle = curl_easy_init();
}

CurlHttpClient::~CurlHttpClient()
{
    if (m_handle)
        curl_easy_cleanup(static_cast<CURL *>(m_handle));
}

CurlHttpClient::Reply CurlHttpClient::post(
    const std::string &url, const std::vector<std::string> &headers, const std::string &body)
{
    Reply reply;
    auto *curl = static_cast<CURL *>(m_handle);
    if (!curl) {
        reply.transportError = "libcurl could not be initialised";
        return reply;
    }
    // Clears the previous request's options while the handle keeps its open connections.
    curl_easy_reset(curl);
    curl_slist *list = nullptr;
    for (const auto &header : headers)
        list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy this buffer, so body must stay alive until perform returns, which
    // happens within this call.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout.count()));
    // Stops libcurl from using signals to enforce the timeout.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(list);
    if (code != CURLE_OK) {
        reply.transportError = curl_easy_strerror(code);
        return reply;
    }
    // Only reached after a completed exchange, so any HTTP status, 4xx and 5xx included, comes
    // back with its body and an empty transportError.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

} // namespace qmc::server
