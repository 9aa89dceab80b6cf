#pragma once

#include "functions/curl_http_client.h"
#include "functions/service_account.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace qmc::server {

// Sends push messages through the FCM HTTP v1 API with an OAuth2 access token obtained from the
// service account's signed assertion and reused until shortly before it expires.
class FcmClient
{
public:
    struct Endpoints
    {
        std::string fcmBaseUrl = "https://fcm.googleapis.com";
        std::string oauthTokenUrl; // empty: the service account's token_uri
    };

    enum class Outcome { Sent, Unregistered, Failed };

    struct BroadcastResult
    {
        int successCount = 0;
        int failureCount = 0;
        std::vector<std::string> unregisteredTokens;
    };

    FcmClient(ServiceAccount account, Endpoints endpoints);

    // title/body go into the notification part; the data part carries "title" and "message".
    Outcome send(const std::string &deviceToken, const std::string &title, const std::string &body);
    BroadcastResult broadcast(
        const std::vector<std::string> &deviceTokens, const std::string &title, const std::string &body);

    int tokenExchanges() const { return m_tokenExchanges; }

private:
    bool refreshAccessToken();
    Outcome sendLocked(const std::string &deviceToken, const std::string &payload, bool retryOnAuthFailure);

    ServiceAccount m_account;
    Endpoints m_endpoints;
    CurlHttpClient m_http;
    std::mutex m_mutex;
    std::string m_accessToken;
    std::chrono::steady_clock::time_point m_accessTokenExpiry;
    int m_tokenExchanges = 0;
};

} // namespace qmc::server
