/*
 * Serves an administrator-only broadcast request. The caller is resolved first: an anonymous
 * caller gets 401 and a non-admin gets 403. The body must be a JSON object whose "record" member
 * holds string "title" and "message". The distinct device tokens are then read from user_devices.
 * With a push client, the message goes to every token, the tokens the client reports as
 * unregistered are deleted, and the counts are logged and returned. Without a client, a notice is
 * logged once and every token counts as a failure. Failures are thrown as Custom ApiErrors with an
 * {"error": text} body, which the request dispatcher renders as is.
 */
#include "functions/send_fcm_function.h"

#include "auth/caller_resolver.h"
#include "core/server_context.h"
#include "db/database.h"
#include "http/api_error.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <iostream>
#include <set>

namespace qmc::server {
namespace {

// The content type carries no charset, unlike the default of jsonResponse.
HttpResponse reply(const RequestContext &request, http::status status, const boost::json::object &body)
{
    return jsonResponse(request.request, status, boost::json::serialize(body), "application/json");
}

// The Custom kind makes renderError send this object unchanged as the whole body.
ApiError functionError(int status, std::string message)
{
    return ApiError::custom(status, boost::json::object {{"error", std::move(message)}});
}

// An empty string passes; only a missing or non-string member fails, with a 400 that names it,
// such as "record.title must be a string".
std::string textMember(const boost::json::object &object, const char *key)
{
    const auto *value = object.if_contains(key);
    if (!value || !value->is_string())
        throw functionError(400, std::string("record.") + key + " must be a string");
    return std::string(value->as_string());
}

} // namespace

SendFcmFunction::SendFcmFunction(ServerContext &context, std::unique_ptr<FcmClient> client)
    : m_context(context), m_client(std::move(client))
{ }

std::vector<std::string> SendFcmFunction::deviceTokens()
{
    // The vector built inside the read callback is the value read() hands back; ORDER BY keeps the
    // broadcast order stable between calls.
    return m_context.database().read([](SqliteConnection &connection) {
        std::vector<std::string> tokens;
        // One message per device, even when several accounts signed in on it.
        for (const auto &row : connection.query("SELECT DISTINCT fcm_token FROM user_devices "
                                                "WHERE fcm_token IS NOT NULL AND fcm_token <> '' ORDER BY fcm_token")) {
            // Rows whose value is not text are skipped instead of failing the request.
            if (const auto *token = std::get_if<std::string>(&row.at(0)))
                tokens.push_back(*token);
        }
        return tokens;
    });
}

void SendFcmFunction::forgetTokens(const std::vector<std::string> &tokens)
{
    // An empty list opens no write transaction at all.
    if (tokens.empty())
        return;
    // All deletes share one write call, and each removes every row holding that token, so a device
    // shared by several accounts loses all of its rows.
    m_context.database().write([&](WriteTransaction &transaction) {
        for (const auto &token : tokens)
            transaction.connection().query("DELETE FROM user_devices WHERE fcm_token = ?", {token});
    });
}

HttpResponse SendFcmFunction::handle(const RequestContext &request)
{
    const Caller caller = m_context.callers().resolve(request);
    if (caller.isAnonymous())
        throw functionError(401, "Sign in as an administrator to send notifications");
    if (!caller.isAdmin())
        throw functionError(403, "Only administrators can send notifications");

    // Parse errors come back through ec instead of an exception, so malformed JSON ends in the
    // same 400 as a body of the wrong shape.
    boost::system::error_code ec;
    const auto body = boost::json::parse(request.request.body(), ec);
    // Each check falls through to nullptr: for a body of [1], the value is not an object, record
    // is null, and the reply is the 400 below.
    const auto *record = !ec && body.is_object() ? body.as_object().if_contains("record") : nullptr;
    if (!record || !record->is_object())
        throw functionError(400, "The body must be {\"record\": {\"title\", \"message\"}}");
    const std::string title = textMember(record->as_object(), "title");
    const std::string message = textMember(record->as_object(), "message");

    // The tokens are read before the client check, so the unconfigured reply can still report how
    // many devices were missed.
    const auto tokens = deviceTokens();
    if (!m_client) {
        // exchange(true) returns the previous value, so only the first request without a client
        // logs; the atomic keeps this to one line even when requests overlap.
        if (!m_reportedUnconfigured.exchange(true))
            std::cout << "send-fcm: push delivery is not configured (no --fcm-service-account); "
                         "notifications are stored but not pushed"
                      << std::endl;
        return reply(request, http::status::ok,
            {{"successCount", 0}, {"failureCount", static_cast<std::int64_t>(tokens.size())}});
    }
    const auto result = m_client->broadcast(tokens, title, message);
    // A broadcast with no stale tokens passes an empty list, which forgetTokens ignores.
    forgetTokens(result.unregisteredTokens);
    std::cout << "send-fcm: " << result.successCount << " delivered, " << result.failureCount << " failed, "
              << result.unregisteredTokens.size() << " stale device tokens removed" << std::endl;
    return reply(
        request, http::status::ok, {{"successCount", result.successCount}, {"failureCount", result.failureCount}});
}

} // namespace qmc::server
