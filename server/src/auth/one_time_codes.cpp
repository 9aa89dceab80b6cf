/*
 * Issues and checks six-digit codes kept per user and purpose in auth_codes, where only an HMAC of
 * each code is stored. issue writes the row with a zero failure count and returns the plain
 * digits. consume accepts a matching code once and deletes the row on success, on expiry, or when
 * failures reach kMaxFailures.
 */
#include "auth/one_time_codes.h"

#include "core/encoding.h"
#include "core/random.h"
#include "db/sqlite_connection.h"

namespace qmc::server {

OneTimeCodes::OneTimeCodes(std::string secret) : m_secret(std::move(secret))
{ }

std::string OneTimeCodes::digest(const std::string &userId, const std::string &purpose, const std::string &code) const
{
    // The digest mixes purpose and user id with the code, so identical digits give different
    // hashes for another user or purpose.
    return hexEncode(hmacSha256(m_secret, "otp:" + purpose + ":" + userId + ":" + code));
}

std::string OneTimeCodes::issue(
    SqliteConnection &connection, const std::string &userId, const std::string &purpose, std::int64_t nowSeconds) const
{
    auto code = randomDigits(6);
    // The plain code goes only to the caller. The row stores its digest and expires at nowSeconds
    // plus kLifetime in seconds.
    connection.query("INSERT OR REPLACE INTO auth_codes (user_id, purpose, code_hash, expires_at, failed_attempts) "
                     "VALUES (?, ?, ?, ?, 0)",
        {userId, purpose, digest(userId, purpose, code), nowSeconds + kLifetime.count()});
    return code;
}

bool OneTimeCodes::consume(SqliteConnection &connection, const std::string &userId, const std::string &purpose,
    const std::string &code, std::int64_t nowSeconds) const
{
    auto rows = connection.query(
        "SELECT code_hash, expires_at, failed_attempts FROM auth_codes WHERE user_id = ? AND purpose = ?",
        {userId, purpose});
    if (rows.empty())
        return false;
    auto stored = std::get<std::string>(rows[0][0]);
    auto expiresAt = std::get<std::int64_t>(rows[0][1]);
    auto failures = std::get<std::int64_t>(rows[0][2]);
    // An expired or exhausted code is removed and fails even if the digits are right.
    if (nowSeconds > expiresAt || failures >= kMaxFailures) {
        connection.query("DELETE FROM auth_codes WHERE user_id = ? AND purpose = ?", {userId, purpose});
        return false;
    }
    if (!constantTimeEquals(stored, digest(userId, purpose, code))) {
        // A wrong code increments the count until one more failure would reach kMaxFailures, and
        // then the row is deleted instead. For example, with a limit of 5 the fifth wrong guess
        // removes the code.
        if (failures + 1 >= kMaxFailures)
            connection.query("DELETE FROM auth_codes WHERE user_id = ? AND purpose = ?", {userId, purpose});
        else
            connection.query(
                "UPDATE auth_codes SET failed_attempts = failed_attempts + 1 WHERE user_id = ? AND purpose = ?",
                {userId, purpose});
        return false;
    }
    // A correct code is deleted, so the same digits cannot succeed a second time.
    connection.query("DELETE FROM auth_codes WHERE user_id = ? AND purpose = ?", {userId, purpose});
    return true;
}

} // namespace qmc::server
