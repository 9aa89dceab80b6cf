/*
 * Resolves a request into a Caller. The apikey, taken from the header or the query, must equal the
 * anonymous key. An optional Bearer token is then treated as anonymous when it is that same key or
 * an anon JWT, and otherwise it must be a verified authenticated JWT. resolve only extracts the
 * two strings and hands them to resolveToken. resolveToken checks the token and calls roleOf,
 * which reads auth_users and students inside one Database::read call.
 */
#include "auth/caller_resolver.h"

#include "auth/jwt.h"
#include "core/encoding.h"
#include "core/timestamp.h"
#include "db/database.h"
#include "http/api_error.h"

#include <algorithm>

namespace qmc::server {

// Lowercases byte by byte. The unsigned char parameter keeps std::tolower defined for bytes above
// 127.
std::string lowercase(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The admin address is lowercased once here, so isAdminEmail only has to lowercase the address it
// is given.
CallerResolver::CallerResolver(Database &database, std::string jwtSecret, std::string anonKey, std::string adminEmail)
    : m_database(database), m_jwtSecret(std::move(jwtSecret)), m_anonKey(std::move(anonKey)),
      m_adminEmail(lowercase(std::move(adminEmail)))
{ }

bool CallerResolver::isAdminEmail(const std::string &email) const
{
    return !m_adminEmail.empty() && lowercase(email) == m_adminEmail;
}

Caller CallerResolver::resolve(const RequestContext &context) const
{
    // The header wins. The query parameter is read only when the header is absent or empty.
    std::string apiKey(context.request["apikey"]);
    if (apiKey.empty())
        apiKey = context.query.get("apikey").value_or("");
    std::string bearer;
    auto authorization = context.request[http::field::authorization];
    // The scheme match ignores case, so "Bearer abc" and "bearer abc" both yield "abc". A header
    // of exactly "Bearer " fails the length test and leaves bearer empty, which counts as
    // anonymous.
    if (authorization.size() > 7 && lowercase(std::string(authorization.substr(0, 7))) == "bearer ")
        bearer = std::string(authorization.substr(7));
    return resolveToken(apiKey, bearer);
}

Caller CallerResolver::resolveToken(const std::string &apiKey, const std::string &bearer) const
{
    if (apiKey.empty())
        throw ApiError(ApiErrorKind::NoApiKey, "No API key found in request", std::nullopt,
            "No `apikey` request header or url param was found.");
    if (!constantTimeEquals(apiKey, m_anonKey))
        throw ApiError(ApiErrorKind::InvalidApiKey, "Invalid API key", std::nullopt,
            "Double check your Supabase `anon` or `service_role` API key.");
    // A missing Bearer, or one equal to the anonymous key, yields the default Caller, whose role
    // is Anonymous.
    if (bearer.empty() || constantTimeEquals(bearer, m_anonKey))
        return Caller {};

    // 30 seconds of leeway applies. A token with exp = 1000 is accepted at now = 1030 and reported
    // as expired at 1031.
    auto check = verifyJwt(bearer, m_jwtSecret, unixSeconds(nowUtc()), 30);
    if (check.expired)
        throw ApiError(ApiErrorKind::RestJwtExpired, "JWT expired");
    if (!check.valid)
        throw ApiError(ApiErrorKind::RestJwtInvalid, check.error);
    auto *role = check.claims.if_contains("role");
    auto *sub = check.claims.if_contains("sub");
    // A validly signed token with role "anon" is also anonymous. Any other role, or a missing or
    // non-string sub, is rejected.
    if (role && role->is_string() && role->get_string() == "anon")
        return Caller {};
    if (!role || !role->is_string() || role->get_string() != "authenticated" || !sub || !sub->is_string())
        throw ApiError(ApiErrorKind::RestJwtInvalid, "JWT claims are not valid for this server");

    Caller caller;
    caller.userId = std::string(sub->get_string());
    if (auto *email = check.claims.if_contains("email"); email && email->is_string())
        caller.email = std::string(email->get_string());
    if (auto *session = check.claims.if_contains("session_id"); session && session->is_string())
        caller.sessionId = std::string(session->get_string());
    // The role is looked up in the database rather than read from the token, so admin status is
    // re-evaluated on every request.
    caller.role = roleOf(caller.userId, caller.email);
    return caller;
}

Caller::Role CallerResolver::roleOf(const std::string &userId, const std::string &email) const
{
    return m_database.read([&](SqliteConnection &connection) {
        // When a user row exists, its stored address overrides the token's email claim. If there
        // is no row, the claim is used.
        auto users = connection.query("SELECT email FROM auth_users WHERE id = ?", {userId});
        std::string currentEmail = email;
        if (!users.empty())
            currentEmail = std::get<std::string>(users[0][0]);
        if (isAdminEmail(currentEmail))
            return Caller::Role::Admin;
        // A profile role of "admin" also grants admin. A missing profile or a non-string role
        // falls through to User.
        auto profile = connection.query("SELECT role FROM students WHERE id = ?", {userId});
        if (!profile.empty()) {
            if (auto *role = std::get_if<std::string>(&profile[0][0]); role && *role == "admin")
                return Caller::Role::Admin;
        }
        return Caller::Role::User;
    });
}

} // namespace qmc::server
