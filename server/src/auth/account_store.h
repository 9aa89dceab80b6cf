/*
 * Declares the user record read from auth_users, the static AccountStore functions that load,
 * create and update it over a caller-supplied SqliteConnection, and the e-mail helpers they use.
 * AccountStore holds no state, so each call runs inside whatever transaction the caller's
 * connection is in.
 */
#pragma once

#include <boost/json/object.hpp>

#include <optional>
#include <string>

namespace qmc::server {

class SqliteConnection;

struct UserRecord
{
    std::string id;
    std::string email;
    std::string passwordHash;
    boost::json::object userMetadata;
    std::string emailConfirmedAt; // empty: not confirmed
    std::string confirmationSentAt;
    std::string recoverySentAt;
    std::string lastSignInAt;
    std::string createdAt;
    std::string updatedAt;

    // Confirmation is judged only by a non-empty emailConfirmedAt.
    bool confirmed() const { return !emailConfirmedAt.empty(); }
};

// The auth users ("auth_users"), never reachable through REST.
class AccountStore
{
public:
    static std::optional<UserRecord> findByEmail(SqliteConnection &connection, const std::string &email);
    static std::optional<UserRecord> findById(SqliteConnection &connection, const std::string &id);

    // `email` must already be normalised (trimmed, lower case). Hashes the password.
    static UserRecord create(SqliteConnection &connection, const std::string &email, const std::string &password,
        boost::json::object metadata, bool confirmed);

    static void setPassword(SqliteConnection &connection, const std::string &id, const std::string &password);
    static void setMetadata(SqliteConnection &connection, const std::string &id, const boost::json::object &metadata);
    static void markConfirmed(SqliteConnection &connection, const std::string &id);
    static void touch(SqliteConnection &connection, const std::string &id, const char *column);

    // The user object of GoTrue's replies.
    static boost::json::object toJson(const UserRecord &user);
};

// Trims surrounding whitespace and lowercases; the find functions apply it themselves, while
// create expects it already done.
std::string normaliseEmail(const std::string &email);
bool looksLikeEmail(const std::string &email);

} // namespace qmc::server
