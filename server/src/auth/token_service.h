#pragma once

#include "auth/account_store.h"

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qmc::server {

class SqliteConnection;

// Sessions, access tokens (HS256 JWTs) and rotating refresh tokens. Refresh tokens are opaque
// random strings; only their SHA-256 is stored. A used token may be presented again for 10
// seconds (two windows refreshing at once); after that its reuse ends the whole session.
class TokenService
{
public:
    static constexpr std::chrono::seconds kReuseInterval {10};

    // `issuer` is asked at signing time: the public URL is known only once the port is bound.
    TokenService(std::string secret, std::function<std::string()> issuer, int accessLifetimeSeconds);

    // A new session for `user`; returns GoTrue's token response.
    boost::json::object startSession(
        SqliteConnection &connection, const UserRecord &user, const std::string &method, std::int64_t nowMillis) const;

    enum class RefreshOutcome { Issued, NotFound, AlreadyUsed };
    struct Refreshed
    {
        RefreshOutcome outcome = RefreshOutcome::NotFound;
        boost::json::object response;
    };
    // Changes (revocations) must be committed even when the outcome is a refusal.
    Refreshed refresh(SqliteConnection &connection, const std::string &refreshToken, std::int64_t nowMillis) const;

    std::string accessToken(
        const UserRecord &user, const std::string &sessionId, const std::string &method, std::int64_t nowSeconds) const;

    int accessLifetime() const { return m_accessLifetime; }

private:
    boost::json::object tokenResponse(SqliteConnection &connection, const UserRecord &user,
        const std::string &sessionId, const std::string &method, std::int64_t nowMillis) const;

    std::string m_secret;
    std::function<std::string()> m_issuer;
    int m_accessLifetime = 3600;
};

} // namespace qmc::server
