/*
 * Implements the auth endpoints: password and refresh-token grants, sign-up, recovery, code
 * verification, logout, and reading or updating the signed-in user. Every handler except settings
 * first checks the anon API key, then parses the JSON body and applies m_limiter rate limits where
 * the handler uses them. Lookups and writes run inside one database write transaction so that each
 * check and its change commit together. Sessions come from m_tokens and one-time mail codes from
 * m_codes, both keyed with the data directory's JWT secret. Mail is sent only after the
 * transaction returns, and errors leave as thrown ApiError.
 */
#include "auth/auth_controller.h"

#include "auth/caller_resolver.h"
#include "auth/jwt.h"
#include "auth/password_hasher.h"
#include "core/data_directory.h"
#include "core/encoding.h"
#include "core/json_writer.h"
#include "core/random.h"
#include "core/server_context.h"
#include "core/timestamp.h"
#include "db/database.h"
#include "http/api_error.h"
#include "mail/mailer.h"

#include <boost/json/parse.hpp>

#include <iostream>

namespace qmc::server {
namespace {

constexpr std::size_t kMinPasswordLength = 6;
// Minimum gap between two recovery requests for the same address.
constexpr std::chrono::seconds kEmailInterval {60};

// Milliseconds since the epoch, handed to the token service when sessions start or refresh.
std::int64_t nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(nowUtc().time_since_epoch()).count();
}

boost::json::object parseObject(const std::string &body)
{
    // An empty body counts as an empty object, so missing fields fall to each handler's own
    // checks.
    if (body.empty())
        return {};
    boost::system::error_code ec;
    auto value = boost::json::parse(body, ec);
    if (ec || !value.is_object())
        throw ApiError::auth(400, "bad_json", "Could not parse request body as JSON");
    return value.as_object();
}

std::string textField(const boost::json::object &body, const char *key)
{
    auto *value = body.if_contains(key);
    // A missing key and a non-string value both read as empty, so a numeric password is treated as
    // absent.
    return value && value->is_string() ? std::string(value->get_string()) : std::string {};
}

HttpResponse reply(const RequestContext &context, http::status status, const boost::json::value &body)
{
    HttpResponse response {status, context.request.version()};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    // The version header is echoed only when the client sent one.
    if (!context.request["X-Supabase-Api-Version"].empty())
        response.set("X-Supabase-Api-Version", "2024-01-01");
    response.body() = toJsonText(body);
    // prepare_payload sets Content-Length from the body.
    response.prepare_payload();
    return response;
}

ApiError weakPassword()
{
    auto error = ApiError::auth(422, "weak_password", "Password should be at least 6 characters.");
    // Adds a weak_password member whose reasons list holds "length" beside the usual error fields.
    error.extra["weak_password"] = boost::json::object {{"reasons", boost::json::array {"length"}}};
    return error;
}

ApiError tooManyRequests()
{
    return ApiError::auth(429, "over_request_rate_limit", "Request rate limit reached");
}

// PKCE parameters are optional, but when given they must be well formed (both or neither).
void checkPkce(const boost::json::object &body)
{
    auto challenge = textField(body, "code_challenge");
    auto method = lowercase(textField(body, "code_challenge_method"));
    if (challenge.empty() && method.empty())
        return;
    if (challenge.empty() || method.empty())
        throw ApiError::auth(400, "validation_failed", "PKCE flow requires code_challenge_method and code_challenge");
    // method was lowercased, so S256 and PLAIN are accepted too.
    if (method != "s256" && method != "plain")
        throw ApiError::auth(400, "validation_failed", "Unsupported code_challenge_method, supported: s256, plain");
    bool charsOk = std::all_of(challenge.begin(), challenge.end(),
        [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; });
    // The challenge must be 43 to 128 characters from letters, digits and - . _ ~; a 42-character
    // challenge fails here.
    if (challenge.size() < 43 || challenge.size() > 128 || !charsOk)
        throw ApiError::auth(400, "validation_failed", "code challenge does not match previously saved code verifier");
}

} // namespace

// Tokens and codes share the data directory's JWT secret; the issuer lambda captures context by
// reference, so the context must outlive the controller.
AuthController::AuthController(ServerContext &context)
    : m_context(context), m_tokens(
                              context.dataDir().jwtSecret(), [&context] { return context.publicUrl() + "/auth/v1"; },
                              context.config().jwtExpirySeconds),
      m_codes(context.dataDir().jwtSecret())
{ }

void AuthController::requireApiKey(const RequestContext &request) const
{
    // The header wins; the apikey query parameter is read only when the header is empty.
    std::string apiKey(request.request["apikey"]);
    if (apiKey.empty())
        apiKey = request.query.get("apikey").value_or("");
    if (apiKey.empty())
        throw ApiError(ApiErrorKind::NoApiKey, "No API key found in request", std::nullopt,
            "No `apikey` request header or url param was found.");
    // Only the anon key is accepted.
    if (!constantTimeEquals(apiKey, m_context.callers().anonKey()))
        throw ApiError(ApiErrorKind::InvalidApiKey, "Invalid API key", std::nullopt,
            "Double check your Supabase `anon` or `service_role` API key.");
}

AuthController::Bearer AuthController::requireUser(const RequestContext &request)
{
    requireApiKey(request);
    auto authorization = std::string(request.request[http::field::authorization]);
    std::string token;
    // The scheme is matched case-insensitively; a header of exactly "Bearer " leaves token empty,
    // and it is refused.
    if (authorization.size() > 7 && lowercase(authorization.substr(0, 7)) == "bearer ")
        token = authorization.substr(7);
    // The anon key is refused as a bearer, so only a user token gets through.
    if (token.empty() || constantTimeEquals(token, m_context.callers().anonKey()))
        throw ApiError::auth(401, "no_authorization", "This endpoint requires a valid Bearer token");
    auto check = verifyJwt(token, m_context.dataDir().jwtSecret(), unixSeconds(nowUtc()));
    auto *sub = check.claims.if_contains("sub");
    auto *session = check.claims.if_contains("session_id");
    // The token must pass verification and carry string sub and session_id claims; the message
    // names expiry only when verifyJwt reported it.
    if (!check.valid || !sub || !sub->is_string() || !session || !session->is_string()) {
        std::string reason = check.expired ? "token is expired" : "signature is invalid";
        throw ApiError::auth(
            403, "bad_jwt", "invalid JWT: unable to parse or verify signature, token has invalid claims: " + reason);
    }
    Bearer bearer {std::string(sub->get_string()), std::string(session->get_string())};
    // A valid JWT is not enough: its session row must still exist, so logout cuts off tokens
    // before they expire.
    bool alive = m_context.database().read([&](SqliteConnection &connection) {
        return !connection
                    .query(
                        "SELECT 1 FROM auth_sessions WHERE id = ? AND user_id = ?", {bearer.sessionId, bearer.userId})
                    .empty();
    });
    if (!alive)
        throw ApiError::auth(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return bearer;
}

HttpResponse AuthController::token(const RequestContext &request)
{
    requireApiKey(request);
    auto body = parseObject(request.request.body());
    // grant_type is read from the query string, not from the body.
    auto grant = request.query.get("grant_type").value_or("");
    if (grant == "password")
        return passwordGrant(request, body);
    if (grant == "refresh_token")
        return refreshGrant(request, body);
    throw ApiError::auth(400, "invalid_credentials", "unsupported_grant_type");
}

HttpResponse AuthController::passwordGrant(const RequestContext &request, const boost::json::object &body)
{
    // Sign-ins are limited per remote address at the configured per-minute rate, before any lookup
    // or password hashing.
    if (!m_limiter.allow(
            "sign-in:" + request.remoteAddress, m_context.config().signInRatePerMinute, std::chrono::seconds(60)))
        throw tooManyRequests();
    auto email = normaliseEmail(textField(body, "email"));
    auto password = textField(body, "password");
    if (email.empty() || password.empty())
        throw ApiError::auth(400, "validation_failed", "missing email or phone");
    auto user = m_context.database().read(
        [&](SqliteConnection &connection) { return AccountStore::findByEmail(connection, email); });
    if (!user) {
        // An unknown address still runs a password check, so its reply takes about as long as a
        // wrong password, and both give the same message.
        burnPasswordCheck(password);
        throw ApiError::auth(400, "invalid_credentials", "Invalid login credentials");
    }
    if (!verifyPassword(user->passwordHash, password))
        throw ApiError::auth(400, "invalid_credentials", "Invalid login credentials");
    // Confirmation is checked only after the password matches, so email_not_confirmed is shown
    // only to someone who knows the password.
    if (!user->confirmed())
        throw ApiError::auth(400, "email_not_confirmed", "Email not confirmed");
    // The sign-in time is written and the record re-read in the same transaction, so the session
    // reply carries the new last_sign_in_at.
    auto response = m_context.database().write([&](WriteTransaction &transaction) {
        AccountStore::touch(transaction.connection(), user->id, "last_sign_in_at");
        auto fresh = *AccountStore::findById(transaction.connection(), user->id);
        return m_tokens.startSession(transaction.connection(), fresh, "password", nowMillis());
    });
    return reply(request, http::status::ok, response);
}

HttpResponse AuthController::refreshGrant(const RequestContext &request, const boost::json::object &body)
{
    auto token = textField(body, "refresh_token");
    // A token that is empty or over 256 characters is refused before the database is touched.
    if (token.empty() || token.size() > 256)
        throw ApiError::auth(400, "validation_failed", "Refresh token is not valid");
    auto refreshed = m_context.database().write(
        [&](WriteTransaction &transaction) { return m_tokens.refresh(transaction.connection(), token, nowMillis()); });
    // AlreadyUsed and NotFound give distinct errors; any outcome the switch does not return on
    // falls through to the not-found error.
    switch (refreshed.outcome) {
    case TokenService::RefreshOutcome::Issued:
        return reply(request, http::status::ok, refreshed.response);
    case TokenService::RefreshOutcome::AlreadyUsed:
        throw ApiError::auth(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    case TokenService::RefreshOutcome::NotFound:
        break;
    }
    throw ApiError::auth(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
}

HttpResponse AuthController::signup(const RequestContext &request)
{
    requireApiKey(request);
    // Sign-ups use the sign-in rate but are counted under their own key.
    if (!m_limiter.allow(
            "sign-up:" + request.remoteAddress, m_context.config().signInRatePerMinute, std::chrono::seconds(60)))
        throw tooManyRequests();
    auto body = parseObject(request.request.body());
    auto email = normaliseEmail(textField(body, "email"));
    auto password = textField(body, "password");
    if (email.empty() || !looksLikeEmail(email))
        throw ApiError::auth(400, "validation_failed", "Unable to validate email address: invalid format");
    if (password.empty())
        throw ApiError::auth(422, "validation_failed", "Signup requires a valid password");
    if (password.size() < kMinPasswordLength)
        throw weakPassword();
    checkPkce(body);
    boost::json::object metadata;
    // A null data counts as none; any other value must be an object and becomes the user metadata.
    if (auto *data = body.if_contains("data"); data && !data->is_null()) {
        if (!data->is_object())
            throw ApiError::auth(400, "validation_failed", "data must be an object");
        metadata = data->as_object();
    }
    // With confirmation off, accounts are created confirmed and signed in at once.
    bool confirm = m_context.config().confirmSignups;
    // The administrator's address belongs to the account made at first start.
    if (m_context.callers().isAdminEmail(email))
        throw ApiError::auth(422, "user_already_exists", "User already registered");

    // The mail code is carried out of the transaction so that mail goes out only after commit; an
    // empty code means no mail.
    struct Outcome
    {
        boost::json::object body;
        std::string code;
    };
    auto outcome = m_context.database().write([&](WriteTransaction &transaction) -> Outcome {
        auto &connection = transaction.connection();
        if (auto existing = AccountStore::findByEmail(connection, email)) {
            if (!confirm)
                throw ApiError::auth(422, "user_already_exists", "User already registered");
            // With confirmation on, a registered address gets a look-alike answer, so that
            // sign-up cannot tell which addresses have accounts.
            auto fake = AccountStore::toJson(*existing);
            // A random id and an empty identity list make the reply look like a new unconfirmed
            // sign-up; the request's metadata is echoed, and no code is issued or mailed.
            fake["id"] = randomUuid();
            fake["identities"] = boost::json::array {};
            fake["user_metadata"] = metadata;
            return {fake, {}};
        }
        // The confirmed argument is !confirm, so accounts are confirmed on creation exactly when
        // confirmation is off.
        auto user = AccountStore::create(connection, email, password, metadata, !confirm);
        if (!confirm) {
            AccountStore::touch(connection, user.id, "last_sign_in_at");
            user = *AccountStore::findById(connection, user.id);
            return {m_tokens.startSession(connection, user, "password", nowMillis()), {}};
        }
        // The code is stored and confirmation_sent_at is set before the reply is built, so the
        // reply shows the send time.
        auto code = m_codes.issue(connection, user.id, "confirmation", unixSeconds(nowUtc()));
        AccountStore::touch(connection, user.id, "confirmation_sent_at");
        return {AccountStore::toJson(*AccountStore::findById(connection, user.id)), code};
    });
    // Mail goes out after the commit; if sending fails, the client gets a 500 while the account
    // and its code stay stored.
    if (!outcome.code.empty())
        sendCodeMail(email, outcome.code, false);
    return reply(request, http::status::ok, outcome.body);
}

// recovery selects the password-reset text, otherwise the confirmation text; both embed the code
// and tell the reader to use it within ten minutes.
void AuthController::sendCodeMail(const std::string &email, const std::string &code, bool recovery)
{
    MailMessage message;
    message.to = email;
    if (recovery) {
        message.subject = "Reset your Quillmoor Classes password";
        message.textBody = "Hello,\n\nSomeone asked to reset the password of your Quillmoor Classes account.\n\n"
                           "Your code: "
            + code
            + "\n\nEnter it in the app within ten minutes. If you did not ask for this, ignore this "
              "mail: your password stays as it is.\n";
    } else {
        message.subject = "Confirm your Quillmoor Classes account";
        message.textBody = "Hello,\n\nWelcome to Quillmoor Classes. Your confirmation code: " + code
            + "\n\nEnter it in the app within ten minutes.\n";
    }
    // Any mailer exception is logged with the address and turned into a generic 500 auth error, so
    // the cause stays out of the reply.
    try {
        m_context.mailer().send(message);
    } catch (const std::exception &error) {
        std::cerr << "mail to " << email << " failed: " << error.what() << std::endl;
        throw ApiError::auth(500, "unexpected_failure", "Error sending email");
    }
}

HttpResponse AuthController::recover(const RequestContext &request)
{
    requireApiKey(request);
    auto body = parseObject(request.request.body());
    auto email = normaliseEmail(textField(body, "email"));
    if (email.empty() || !looksLikeEmail(email))
        throw ApiError::auth(400, "validation_failed", "Unable to validate email address: invalid format");
    checkPkce(body);
    // Known and unknown addresses are limited alike, so the answer tells nothing about accounts.
    if (int wait = m_limiter.secondsUntilAllowed("recover:" + email, kEmailInterval))
        throw ApiError::auth(429, "over_email_send_rate_limit",
            "For security purposes, you can only request this after " + std::to_string(wait) + " seconds.");
    // The lookup and the code issue share one transaction; an unknown address yields an empty
    // code, so no mail is sent.
    auto code = m_context.database().write([&](WriteTransaction &transaction) -> std::string {
        auto &connection = transaction.connection();
        auto user = AccountStore::findByEmail(connection, email);
        if (!user)
            return {};
        AccountStore::touch(connection, user->id, "recovery_sent_at");
        return m_codes.issue(connection, user->id, "recovery", unixSeconds(nowUtc()));
    });
    // The reply is an empty object whether or not an account exists.
    if (!code.empty())
        sendCodeMail(email, code, true);
    return reply(request, http::status::ok, boost::json::object {});
}

HttpResponse AuthController::verify(const RequestContext &request)
{
    requireApiKey(request);
    auto body = parseObject(request.request.body());
    // Verification tries are limited per remote address, and the check runs only after the body
    // has parsed.
    if (!m_limiter.allow(
            "verify:" + request.remoteAddress, m_context.config().verifyRatePerMinute, std::chrono::seconds(60)))
        throw tooManyRequests();
    auto type = textField(body, "type");
    auto email = normaliseEmail(textField(body, "email"));
    auto token = textField(body, "token");
    std::string purpose;
    // "signup" and "email" both consume confirmation codes; only "recovery" uses recovery codes.
    if (type == "recovery")
        purpose = "recovery";
    else if (type == "signup" || type == "email")
        purpose = "confirmation";
    else
        throw ApiError::auth(400, "validation_failed", "Unsupported verification type");
    // Token-hash verification is refused; only the e-mail address plus code form is accepted.
    if (!textField(body, "token_hash").empty())
        throw ApiError::auth(400, "validation_failed", "Verify with the e-mail address and the code from the mail");
    if (email.empty() || token.empty())
        throw ApiError::auth(
            400, "validation_failed", "Only an email address or phone number should be provided on verify");

    auto session = m_context.database().write([&](WriteTransaction &transaction) -> std::optional<boost::json::object> {
        auto &connection = transaction.connection();
        auto user = AccountStore::findByEmail(connection, email);
        // An unknown address and a wrong or expired code both give the same 403.
        if (!user || !m_codes.consume(connection, user->id, purpose, token, unixSeconds(nowUtc())))
            return std::nullopt; // a wrong try is committed with the rest, so it counts
        // A successful recovery code also confirms the address, then signs the user in with a new
        // otp session.
        AccountStore::markConfirmed(connection, user->id);
        AccountStore::touch(connection, user->id, "last_sign_in_at");
        auto fresh = *AccountStore::findById(connection, user->id);
        return m_tokens.startSession(connection, fresh, "otp", nowMillis());
    });
    if (!session)
        throw ApiError::auth(403, "otp_expired", "Token has expired or is invalid");
    return reply(request, http::status::ok, *session);
}

HttpResponse AuthController::logout(const RequestContext &request)
{
    auto bearer = requireUser(request);
    // Without a scope parameter, every session of the user is removed.
    auto scope = request.query.get("scope").value_or("global");
    if (scope != "global" && scope != "local" && scope != "others")
        throw ApiError::auth(400, "validation_failed", "Unsupported logout scope \"" + scope + "\"");
    m_context.database().write([&](WriteTransaction &transaction) {
        auto &connection = transaction.connection();
        // local removes only this token's session, global removes all of the user's sessions, and
        // others removes every session but this one.
        if (scope == "local")
            connection.query("DELETE FROM auth_sessions WHERE id = ?", {bearer.sessionId});
        else if (scope == "global")
            connection.query("DELETE FROM auth_sessions WHERE user_id = ?", {bearer.userId});
        else
            connection.query(
                "DELETE FROM auth_sessions WHERE user_id = ? AND id <> ?", {bearer.userId, bearer.sessionId});
    });
    // Answers 204 with no body; prepare_payload sets the empty length.
    HttpResponse response {http::status::no_content, request.request.version()};
    if (!request.request["X-Supabase-Api-Version"].empty())
        response.set("X-Supabase-Api-Version", "2024-01-01");
    response.prepare_payload();
    return response;
}

HttpResponse AuthController::getUser(const RequestContext &request)
{
    auto bearer = requireUser(request);
    auto user = m_context.database().read(
        [&](SqliteConnection &connection) { return AccountStore::findById(connection, bearer.userId); });
    // A session whose user row is gone gives 404.
    if (!user)
        throw ApiError::auth(404, "user_not_found", "User from sub claim in JWT does not exist");
    return reply(request, http::status::ok, AccountStore::toJson(*user));
}

HttpResponse AuthController::updateUser(const RequestContext &request)
{
    auto bearer = requireUser(request);
    auto body = parseObject(request.request.body());
    auto newEmail = textField(body, "email");
    // Any non-null phone is refused, so clients may still send phone: null.
    if (body.if_contains("phone") && !body.at("phone").is_null())
        throw ApiError::auth(422, "phone_provider_disabled", "Phone logins are disabled");
    // password is taken only when it is a string; values of other types are ignored rather than
    // refused.
    auto password = body.if_contains("password") && body.at("password").is_string()
        ? std::optional<std::string>(textField(body, "password"))
        : std::nullopt;
    if (password && password->size() < kMinPasswordLength)
        throw weakPassword();
    auto *data = body.if_contains("data");
    if (data && !data->is_null() && !data->is_object())
        throw ApiError::auth(400, "validation_failed", "data must be an object");

    auto user = m_context.database().write([&](WriteTransaction &transaction) {
        auto &connection = transaction.connection();
        auto current = AccountStore::findById(connection, bearer.userId);
        if (!current)
            throw ApiError::auth(404, "user_not_found", "User from sub claim in JWT does not exist");
        // The new address is compared after normalising, so resending the current address in any
        // letter case is allowed.
        if (!newEmail.empty() && normaliseEmail(newEmail) != current->email)
            throw ApiError::auth(422, "email_change_not_supported",
                "Changing the e-mail address of an account is not supported by this server");
        if (password) {
            // Setting the password that is already in use is refused.
            if (verifyPassword(current->passwordHash, *password))
                throw ApiError::auth(422, "same_password", "New password should be different from the old password.");
            AccountStore::setPassword(connection, current->id, *password);
        }
        // Metadata is merged key by key: null deletes a key, other values replace it, and keys not
        // sent are kept; {a:1,b:2} with data {b:null,c:3} becomes {a:1,c:3}.
        if (data && data->is_object()) {
            auto metadata = current->userMetadata;
            for (const auto &member : data->as_object()) {
                if (member.value().is_null())
                    metadata.erase(member.key());
                else
                    metadata[member.key()] = member.value();
            }
            AccountStore::setMetadata(connection, current->id, metadata);
        }
        // Re-read after both updates so the reply shows the stored values and the new updated_at.
        return *AccountStore::findById(connection, current->id);
    });
    return reply(request, http::status::ok, AccountStore::toJson(user));
}

// Needs neither an API key nor the database; mailer_autoconfirm is true exactly when sign-ups are
// not confirmed by mail.
HttpResponse AuthController::settings(const RequestContext &request)
{
    boost::json::object body;
    body["external"] = boost::json::object {{"email", true}, {"phone", false}};
    body["disable_signup"] = false;
    body["mailer_autoconfirm"] = !m_context.config().confirmSignups;
    body["phone_autoconfirm"] = false;
    return reply(request, http::status::ok, body);
}

} // namespace qmc::server
