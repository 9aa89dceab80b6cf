/*
 * Creates sessions and the tokens handed to clients. startSession inserts a session row and passes
 * it to tokenResponse, which stores the SHA-256 of a fresh random refresh token and signs an
 * access JWT with the shared secret. refresh finds a refresh token by its hash, joined to its
 * session. On first use it marks the token revoked and issues a new pair for the same session. If
 * the token was revoked longer ago than kReuseInterval, it deletes the session instead.
 */
#include "auth/token_service.h"

#include "auth/jwt.h"
#include "core/encoding.h"
#include "core/random.h"
#include "core/timestamp.h"
#include "db/sqlite_connection.h"

namespace qmc::server {

TokenService::TokenService(std::string secret, std::function<std::string()> issuer, int accessLifetimeSeconds)
    : m_secret(std::move(secret)), m_issuer(std::move(issuer)), m_accessLifetime(accessLifetimeSeconds)
{ }

std::string TokenService::accessToken(
    const UserRecord &user, const std::string &sessionId, const std::string &method, std::int64_t nowSeconds) const
{
    boost::json::object claims;
    // When no issuer function is set, the fixed name is used.
    claims["iss"] = m_issuer ? m_issuer() : std::string("qmc_server");
    claims["sub"] = user.id;
    claims["aud"] = "authenticated";
    // exp counts from nowSeconds: with a lifetime of 3600, a token issued at 1000 expires at 4600.
    claims["exp"] = nowSeconds + m_accessLifetime;
    claims["iat"] = nowSeconds;
    claims["email"] = user.email;
    claims["phone"] = "";
    claims["app_metadata"] = boost::json::object {{"provider", "email"}, {"providers", boost::json::array {"email"}}};
    claims["user_metadata"] = user.userMetadata;
    claims["role"] = "authenticated";
    claims["aal"] = "aal1";
    claims["amr"] = boost::json::array {boost::json::object {{"method", method}, {"timestamp", nowSeconds}}};
    claims["session_id"] = sessionId;
    claims["is_anonymous"] = false;
    return signJwt(claims, m_secret);
}

boost::json::object TokenService::tokenResponse(SqliteConnection &connection, const UserRecord &user,
    const std::string &sessionId, const std::string &method, std::int64_t nowMillis) const
{
    // 32 random bytes, base64url-encoded. Only the hash reaches the database, so the plain token
    // exists only in this response.
    auto refreshToken = randomToken(32);
    connection.query("INSERT INTO auth_refresh_tokens (token_hash, session_id, revoked_at, created_at) "
                     "VALUES (?, ?, NULL, ?)",
        {sha256Hex(refreshToken), sessionId, nowMillis});
    // Refresh rows use milliseconds while JWT times use whole seconds; integer division drops the
    // fraction.
    auto nowSeconds = nowMillis / 1000;
    boost::json::object response;
    response["access_token"] = accessToken(user, sessionId, method, nowSeconds);
    response["token_type"] = "bearer";
    response["expires_in"] = m_accessLifetime;
    response["expires_at"] = nowSeconds + m_accessLifetime;
    response["refresh_token"] = refreshToken;
    response["user"] = AccountStore::toJson(user);
    return response;
}

boost::json::object TokenService::startSession(
    SqliteConnection &connection, const UserRecord &user, const std::string &method, std::int64_t nowMillis) const
{
    auto sessionId = randomUuid();
    // created_at comes from the clock as RFC 3339 text, not from nowMillis, so it can differ
    // slightly from the token times.
    connection.query("INSERT INTO auth_sessions (id, user_id, created_at) VALUES (?, ?, ?)",
        {sessionId, user.id, formatRfc3339(nowUtc())});
    return tokenResponse(connection, user, sessionId, method, nowMillis);
}

TokenService::Refreshed TokenService::refresh(
    SqliteConnection &connection, const std::string &refreshToken, std::int64_t nowMillis) const
{
    Refreshed result;
    auto rows = connection.query("SELECT t.session_id, t.revoked_at, s.user_id FROM auth_refresh_tokens t "
                                 "JOIN auth_sessions s ON s.id = t.session_id WHERE t.token_hash = ?",
        {sha256Hex(refreshToken)});
    // An unknown hash leaves the outcome NotFound with an empty response.
    if (rows.empty())
        return result;
    auto sessionId = std::get<std::string>(rows[0][0]);
    auto userId = std::get<std::string>(rows[0][2]);
    auto user = AccountStore::findById(connection, userId);
    // A session whose user no longer exists also gives NotFound.
    if (!user)
        return result;
    if (auto *revokedAt = std::get_if<std::int64_t>(&rows[0][1])) {
        // Example: a token revoked at 1,000,000 ms and presented at 1,008,000 ms is 8,000 ms old,
        // within the 10,000 ms window, so a new pair is issued and revoked_at is left as it is. At
        // 1,011,000 ms the session is deleted instead.
        if (nowMillis - *revokedAt > std::chrono::milliseconds(kReuseInterval).count()) {
            // A token used twice outside the window may have been stolen: end the session.
            connection.query("DELETE FROM auth_sessions WHERE id = ?", {sessionId});
            result.outcome = RefreshOutcome::AlreadyUsed;
            return result;
        }
    } else {
        // First use: revoking at nowMillis starts this token's reuse window.
        connection.query(
            "UPDATE auth_refresh_tokens SET revoked_at = ? WHERE token_hash = ?", {nowMillis, sha256Hex(refreshToken)});
    }
    result.outcome = RefreshOutcome::Issued;
    result.response = tokenResponse(connection, *user, sessionId, "token_refresh", nowMillis);
    return result;
}

} // namespace qmc::server
