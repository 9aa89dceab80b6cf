/*
 * Sends FCM HTTP v1 messages for one service account, trading a signed assertion for an OAuth
 * access token and reusing that token until just before it expires. send builds the JSON message
 * and takes the mutex. sendLocked then refreshes the token when needed, posts the message, retries
 * once on a 401 and sorts the reply into Sent, Unregistered or Failed. broadcast calls send for
 * each token in turn. The mutex serialises use of the shared HTTP client and the cached token.
 */
#include "functions/fcm_client.h"

#include "core/encoding.h"
#include "functions/service_account_assertion.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <iostream>

namespace qmc::server {
namespace {

// Renew a little early so that a token never expires between the check and FCM's own check.
constexpr auto kExpiryMargin = std::chrono::seconds(60);

// FCM reports a token that no longer belongs to an app instance as UNREGISTERED (HTTP 404).
bool reportsUnregistered(long status, const std::string &body)
{
    // A body that is not a JSON object, including an empty one, never counts as unregistered.
    boost::system::error_code ec;
    const auto value = boost::json::parse(body, ec);
    if (!ec && value.is_object()) {
        if (const auto *error = value.as_object().if_contains("error"); error && error->is_object()) {
            if (const auto *details = error->as_object().if_contains("details"); details && details->is_array()) {
                // An UNREGISTERED errorCode in any details entry decides the result, whatever the
                // HTTP status.
                for (const auto &detail : details->as_array()) {
                    const auto *code = detail.is_object() ? detail.as_object().if_contains("errorCode") : nullptr;
                    if (code && code->is_string() && code->as_string() == "UNREGISTERED")
                        return true;
                }
            }
            const auto *state = error->as_object().if_contains("status");
            if (status == 404 && state && state->is_string() && state->as_string() == "NOT_FOUND")
                return true;
        }
    }
    return false;
}

} // namespace

FcmClient::FcmClient(ServiceAccount account, Endpoints endpoints)
    : m_account(std::move(account)), m_endpoints(std::move(endpoints))
{
    // Stripping trailing slashes means appending "/v1/projects/..." never produces a double slash.
    while (!m_endpoints.fcmBaseUrl.empty() && m_endpoints.fcmBaseUrl.back() == '/')
        m_endpoints.fcmBaseUrl.pop_back();
    if (m_endpoints.oauthTokenUrl.empty())
        m_endpoints.oauthTokenUrl = m_account.tokenUri;
}

bool FcmClient::refreshAccessToken()
{
    std::string error;
    // The assertion is signed for the current wall-clock time, while the token's expiry is tracked
    // on the steady clock.
    const auto assertion = ServiceAccountAssertion::create(m_account, std::chrono::system_clock::now(), &error);
    if (!assertion) {
        std::cerr << "send-fcm: " << error << '\n';
        return false;
    }
    // The counter goes up before the request is sent, so failed exchanges are counted too.
    ++m_tokenExchanges;
    const auto reply = m_http.post(m_endpoints.oauthTokenUrl, {"Content-Type: application/x-www-form-urlencoded"},
        "grant_type=" + percentEncode("urn:ietf:params:oauth:grant-type:jwt-bearer")
            + "&assertion=" + percentEncode(*assertion));
    // Only exactly 200 is accepted; a transport failure leaves status 0, so curl's message is
    // printed instead.
    if (reply.status != 200) {
        std::cerr << "send-fcm: the OAuth token exchange failed: "
                  << (reply.status ? "HTTP " + std::to_string(reply.status) : reply.transportError) << '\n';
        return false;
    }
    boost::system::error_code ec;
    const auto value = boost::json::parse(reply.body, ec);
    const auto *token = !ec && value.is_object() ? value.as_object().if_contains("access_token") : nullptr;
    if (!token || !token->is_string()) {
        std::cerr << "send-fcm: the OAuth token reply has no access_token\n";
        return false;
    }
    // This default applies when the reply has no numeric expires_in.
    std::int64_t lifetime = 3600;
    if (const auto *expires = value.as_object().if_contains("expires_in"); expires && expires->is_number())
        lifetime = expires->to_number<std::int64_t>();
    m_accessToken = std::string(token->as_string());
    // With 3600 seconds the token is reused for 3540 seconds; a lifetime of 60 seconds or less
    // makes it expired at once, so the next send exchanges again.
    m_accessTokenExpiry = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime) - kExpiryMargin;
    return true;
}

FcmClient::Outcome FcmClient::send(const std::string &deviceToken, const std::string &title, const std::string &body)
{
    const boost::json::object message {
        {"message",
            boost::json::object {
                {"token", deviceToken},
                {"notification", boost::json::object {{"title", title}, {"body", body}}},
                {"data", boost::json::object {{"title", title}, {"message", body}}},
            }},
    };
    // The payload is built before the lock is taken, so only the HTTP round trips and token state
    // are held under it.
    std::lock_guard lock(m_mutex);
    return sendLocked(deviceToken, boost::json::serialize(message), true);
}

FcmClient::Outcome FcmClient::sendLocked(
    const std::string &deviceToken, const std::string &payload, bool retryOnAuthFailure)
{
    // Precondition: the caller holds m_mutex. An empty or expired token triggers an exchange, and
    // if that fails the message is never posted.
    if (m_accessToken.empty() || std::chrono::steady_clock::now() >= m_accessTokenExpiry) {
        m_accessToken.clear();
        if (!refreshAccessToken())
            return Outcome::Failed;
    }
    const std::string url
        = m_endpoints.fcmBaseUrl + "/v1/projects/" + percentEncode(m_account.projectId) + "/messages:send";
    const auto reply = m_http.post(
        url, {"Content-Type: application/json; charset=utf-8", "Authorization: Bearer " + m_accessToken}, payload);
    if (reply.status >= 200 && reply.status < 300)
        return Outcome::Sent;
    // The retry passes false, so the recursion goes at most one level deep.
    if (reply.status == 401 && retryOnAuthFailure) {
        // Revoked or expired early: trade a fresh assertion once, then give up on this message.
        m_accessToken.clear();
        return sendLocked(deviceToken, payload, false);
    }
    if (reportsUnregistered(reply.status, reply.body))
        return Outcome::Unregistered;
    std::cerr << "send-fcm: delivery failed: "
              << (reply.status ? "HTTP " + std::to_string(reply.status) : reply.transportError) << '\n';
    return Outcome::Failed;
}

FcmClient::BroadcastResult FcmClient::broadcast(
    const std::vector<std::string> &deviceTokens, const std::string &title, const std::string &body)
{
    BroadcastResult result;
    // Sends one at a time, each under its own lock, so other send calls may run between tokens.
    // Unregistered tokens also count as failures, so the two counts add up to the number of
    // tokens; an empty list gives zeros.
    for (const auto &token : deviceTokens) {
        switch (send(token, title, body)) {
        case Outcome::Sent:
            ++result.successCount;
            break;
        case Outcome::Unregistered:
            ++result.failureCount;
            result.unregisteredTokens.push_back(token);
            break;
        case Outcome::Failed:
            ++result.failureCount;
            break;
        }
    }
    return result;
}

} // namespace qmc::server
