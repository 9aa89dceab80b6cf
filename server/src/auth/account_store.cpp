/*
 * Reads and writes rows of auth_users through SqliteConnection, maps each row to a UserRecord by
 * fixed column position, and maps a record back to the user JSON the auth replies use. Timestamps
 * are RFC 3339 UTC text, and an empty string in a timestamp field means the event has not
 * happened. Lookups by e-mail normalise the address first, so stored addresses are expected in
 * trimmed lower case.
 */
#include "auth/account_store.h"

#include "auth/password_hasher.h"
#include "core/json_writer.h"
#include "core/random.h"
#include "core/timestamp.h"
#include "db/sqlite_connection.h"

#include <boost/json/parse.hpp>

#include <algorithm>

namespace qmc::server {
namespace {

// The column order fixes the indexes fromRow reads, 0 for id up to 9 for updated_at; adding or
// moving a column means changing both.
const char *kColumns = "id, email, password_hash, user_metadata, email_confirmed_at, confirmation_sent_at, "
                       "recovery_sent_at, last_sign_in_at, created_at, updated_at";

// A NULL or non-text cell reads as an empty string, which is how unset timestamps become empty
// fields.
std::string textAt(const std::vector<SqlValue> &row, std::size_t index)
{
    auto *text = std::get_if<std::string>(&row[index]);
    return text ? *text : std::string {};
}

UserRecord fromRow(const std::vector<SqlValue> &row)
{
    UserRecord user;
    user.id = textAt(row, 0);
    user.email = textAt(row, 1);
    user.passwordHash = textAt(row, 2);
    boost::system::error_code ec;
    // Metadata that is not valid JSON or not an object is dropped, leaving an empty object rather
    // than failing the read.
    auto metadata = boost::json::parse(textAt(row, 3), ec);
    if (!ec && metadata.is_object())
        user.userMetadata = metadata.as_object();
    user.emailConfirmedAt = textAt(row, 4);
    user.confirmationSentAt = textAt(row, 5);
    user.recoverySentAt = textAt(row, 6);
    user.lastSignInAt = textAt(row, 7);
    user.createdAt = textAt(row, 8);
    user.updatedAt = textAt(row, 9);
    return user;
}

// where is spliced into the SQL text and only value is bound, so where must be a fixed clause from
// this file; when several rows match, the first is taken.
std::optional<UserRecord> findOne(SqliteConnection &connection, const char *where, const std::string &value)
{
    auto rows = connection.query(std::string("SELECT ") + kColumns + " FROM auth_users WHERE " + where, {value});
    if (rows.empty())
        return std::nullopt;
    return fromRow(rows[0]);
}

void setIfPresent(boost::json::object &object, const char *key, const std::string &value)
{
    if (!value.empty())
        object[key] = value;
}

} // namespace

std::string normaliseEmail(const std::string &email)
{
    auto begin = email.find_first_not_of(" \t\r\n");
    auto end = email.find_last_not_of(" \t\r\n");
    std::string trimmed = begin == std::string::npos ? std::string {} : email.substr(begin, end - begin + 1);
    // Each byte goes through unsigned char to keep tolower's argument in range.
    std::transform(trimmed.begin(), trimmed.end(), trimmed.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return trimmed;
}

bool looksLikeEmail(const std::string &email)
{
    auto at = email.find('@');
    // Exactly one @, not at the start, and at most 254 characters in all: "a@b@c" fails because
    // find and rfind differ.
    if (at == std::string::npos || at == 0 || at != email.rfind('@') || email.size() > 254)
        return false;
    auto domain = email.substr(at + 1);
    // The domain may not start or end with a dot, but no dot is required, so "a@localhost" passes.
    if (domain.empty() || domain.front() == '.' || domain.back() == '.')
        return false;
    // Rejects spaces, control bytes, DEL, angle brackets, commas, semicolons, double quotes and
    // backslashes; bytes above 0x7f are allowed.
    return std::none_of(email.begin(), email.end(), [](unsigned char c) {
        return c <= ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '\\' || c == 0x7f;
    });
}

std::optional<UserRecord> AccountStore::findByEmail(SqliteConnection &connection, const std::string &email)
{
    return findOne(connection, "email = ?", normaliseEmail(email));
}

std::optional<UserRecord> AccountStore::findById(SqliteConnection &connection, const std::string &id)
{
    return findOne(connection, "id = ?", id);
}

UserRecord AccountStore::create(SqliteConnection &connection, const std::string &email, const std::string &password,
    boost::json::object metadata, bool confirmed)
{
    auto now = formatRfc3339(nowUtc());
    // A confirmed account gets email_verified in its metadata and email_confirmed_at set to the
    // creation time; otherwise that column is NULL and reads back as empty.
    if (confirmed)
        metadata["email_verified"] = true;
    std::string id = randomUuid();
    connection.query("INSERT INTO auth_users (id, email, password_hash, user_metadata, email_confirmed_at, "
                     "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {id, email, hashPassword(password), toJsonText(metadata), confirmed ? SqlValue {now} : SqlValue {}, now, now});
    // Re-reads the row so the caller gets it exactly as stored; the dereference relies on the
    // insert having succeeded on the same connection.
    return *findById(connection, id);
}

void AccountStore::setPassword(SqliteConnection &connection, const std::string &id, const std::string &password)
{
    connection.query("UPDATE auth_users SET password_hash = ?, updated_at = ? WHERE id = ?",
        {hashPassword(password), formatRfc3339(nowUtc()), id});
}

void AccountStore::setMetadata(SqliteConnection &connection, const std::string &id, const boost::json::object &metadata)
{
    connection.query("UPDATE auth_users SET user_metadata = ?, updated_at = ? WHERE id = ?",
        {toJsonText(metadata), formatRfc3339(nowUtc()), id});
}

void AccountStore::markConfirmed(SqliteConnection &connection, const std::string &id)
{
    auto user = findById(connection, id);
    // Writes nothing for an unknown id or an already confirmed account, so the first confirmation
    // time is kept.
    if (!user || user->confirmed())
        return;
    auto metadata = user->userMetadata;
    metadata["email_verified"] = true;
    auto now = formatRfc3339(nowUtc());
    connection.query("UPDATE auth_users SET email_confirmed_at = ?, user_metadata = ?, updated_at = ? WHERE id = ?",
        {now, toJsonText(metadata), now, id});
}

void AccountStore::touch(SqliteConnection &connection, const std::string &id, const char *column)
{
    // `column` is one of our own constants, never request input.
    connection.query(
        std::string("UPDATE auth_users SET ") + column + " = ? WHERE id = ?", {formatRfc3339(nowUtc()), id});
}

boost::json::object AccountStore::toJson(const UserRecord &user)
{
    boost::json::object json;
    json["id"] = user.id;
    json["aud"] = "authenticated";
    json["role"] = "authenticated";
    json["email"] = user.email;
    setIfPresent(json, "email_confirmed_at", user.emailConfirmedAt);
    json["phone"] = "";
    setIfPresent(json, "confirmation_sent_at", user.confirmationSentAt);
    // confirmed_at mirrors email_confirmed_at; both are left out for an unconfirmed account.
    setIfPresent(json, "confirmed_at", user.emailConfirmedAt);
    setIfPresent(json, "recovery_sent_at", user.recoverySentAt);
    setIfPresent(json, "last_sign_in_at", user.lastSignInAt);
    json["app_metadata"] = boost::json::object {{"provider", "email"}, {"providers", boost::json::array {"email"}}};
    json["user_metadata"] = user.userMetadata;
    boost::json::object identityData {
        {"sub", user.id}, {"email", user.email}, {"email_verified", user.confirmed()}, {"phone_verified", false}};
    // Each user has exactly one email identity, and the user id is reused as the identity id.
    json["identities"]
        = boost::json::array {boost::json::object {{"identity_id", user.id}, {"id", user.id}, {"user_id", user.id},
            {"identity_data", identityData}, {"provider", "email"}, {"last_sign_in_at", user.lastSignInAt},
            {"created_at", user.createdAt}, {"updated_at", user.updatedAt}, {"email", user.email}}};
    json["created_at"] = user.createdAt;
    json["updated_at"] = user.updatedAt;
    json["is_anonymous"] = false;
    return json;
}

} // namespace qmc::server
