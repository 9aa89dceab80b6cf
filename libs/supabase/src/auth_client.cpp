/*
 * Keeps the signed-in session of the auth service and reports every change as an AuthState through
 * stateChanged. The session is read from the session store only in initialize(); each new session
 * is written back under a key derived from the project host. Sign-in, sign-up, recovery and
 * refresh replies all pass through request(), then acceptSession() and setSession(), which parse,
 * persist and announce the session. Refreshes are serialized: a caller arriving during one waits
 * for refreshFinished and shares its result or error. Both the 10-second ticker and
 * accessTokenForRequest() start refreshes before the token runs out.
 */
#include <supabase/auth_client.h>
#include <supabase/client.h>
#include <supabase/exception.h>
#include <supabase/network_exception.h>

#include "http_transport.h"
#include "pkce.h"
#include "response_errors.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcAuth, "qmc.supabase.auth")

namespace supabase {

namespace {

constexpr auto tickInterval = std::chrono::seconds(10);
constexpr qint64 tickSeconds = 10;
// With 10-second ticks, a refresh starts once remaining/10 drops below 3: 29 s left gives 2 and
// refreshes, 30 s gives 3 and waits. A token already past expiry gives 0 or less and also
// refreshes.
constexpr qint64 refreshThresholdTicks = 3;
// Used by initialize() and accessTokenForRequest(): a token that expires within 30 seconds counts
// as expired and is refreshed before use.
constexpr qint64 expiryMarginSeconds = 30;

// A parse failure or a non-object top level becomes an AuthException with the reply's HTTP status
// and errorCode "null", so callers see one failure type for a malformed reply.
QJsonObject parseObject(const detail::HttpResponse &response)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AuthException(QString::fromUtf8("The auth service sent a reply that is not a JSON object"),
            QString::number(response.status), QString::fromUtf8("null"));
    return document.object();
}

// Adds gotrue_meta_security with a null captcha_token. Sign-in, sign-up, recovery and OTP
// verification send it; refresh and sign-out do not.
QJsonObject withCaptcha(QJsonObject body)
{
    body.insert(QString::fromUtf8("gotrue_meta_security"),
        QJsonObject {{QString::fromUtf8("captcha_token"), QJsonValue::Null}});
    return body;
}

} // namespace

// The ticker is only configured here; initialize() starts it, and only when autoRefreshToken is
// set.
AuthClient::AuthClient(Client *client) : m_client(client)
{
    m_ticker.setInterval(tickInterval);
    connect(&m_ticker, &QTimer::timeout, this, &AuthClient::onTick);
}

AuthClient::~AuthClient() = default;

QString AuthClient::storageKey() const
{
    const QString label = m_client->url().host().section(QLatin1Char('.'), 0, 0);
    return QString::fromUtf8("sb-%1-auth-token").arg(label);
}

std::optional<User> AuthClient::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

// The listener first receives the last state synchronously, before it is connected, so a late
// subscriber still sees INITIAL_SESSION or whatever followed it; afterwards it is called for every
// stateChanged while `context` lives.
QMetaObject::Connection AuthClient::onAuthStateChange(
    const QObject *context, std::function<void(const AuthState &)> listener)
{
    if (m_lastState)
        listener(*m_lastState);
    return connect(this, &AuthClient::stateChanged, context, std::move(listener));
}

QCoro::Task<> AuthClient::initialize()
{
    const QString key = storageKey();
    const auto stored = m_client->store().read(key);
    // Dropping the in-memory session first means a missing or unreadable stored value leaves the
    // client signed out.
    m_session.reset();
    if (stored) {
        // A JSON parse failure and a Session::fromJson failure both reach the catch, and removing
        // the stored value keeps it from failing again on the next start.
        try {
            QJsonParseError error;
            const auto document = QJsonDocument::fromJson(stored->toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !document.isObject())
                throw Exception(QString::fromUtf8("unreadable"));
            m_session = Session::fromJson(document.object());
        } catch (const SupabaseException &) {
            qCInfo(lcAuth) << "Removing an unreadable persisted session";
            m_client->store().remove(key);
        }
    }
    // INITIAL_SESSION goes out before any refresh, carrying the stored session even when it is
    // expired; a successful refresh then follows with TOKEN_REFRESHED, a rejected one with
    // SIGNED_OUT.
    emitState(AuthChangeEvent::InitialSession);
    if (m_client->options().autoRefreshToken)
        m_ticker.start();

    if (m_session && m_session->isExpired(expiryMarginSeconds)) {
        try {
            co_await refreshWith(m_session->refreshToken);
        } catch (const SupabaseException &error) {
            // Unreachable servers keep the session for later; other failures already signed out.
            qCInfo(lcAuth) << "Refreshing the persisted session failed:" << error.toString();
        }
    }
}

// Builds base URL + "/auth/v1" + path. Without a bearer the anon key is sent as the bearer token.
// GET carries no body or Content-Type; every other method sends the JSON body, an empty object as
// "{}". The status is not checked here: each caller turns a non-ok reply into an AuthException
// with detail::authError.
QCoro::Task<detail::HttpResponse> AuthClient::request(
    QByteArray method, QString pathAndQuery, QJsonObject body, QString bearer)
{
    detail::HttpRequest request;
    request.method = method;
    request.url = QUrl(m_client->url().toString() + QString::fromUtf8("/auth/v1") + pathAndQuery);
    const QByteArray key = m_client->anonKey().toUtf8();
    request.setHeader("apikey", key);
    request.setHeader("Authorization", "Bearer " + (bearer.isEmpty() ? key : bearer.toUtf8()));
    request.setHeader("X-Client-Info", Client::clientInfo().toUtf8());
    request.setHeader("X-Supabase-Api-Version", "2024-01-01");
    if (method != "GET") {
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    co_return co_await m_client->transport().send(std::move(request));
}

// A reply that cannot become a Session is reported as an AuthException with status "200";
// otherwise the session is stored, persisted and announced with `event` before the response is
// built.
AuthResponse AuthClient::acceptSession(const QJsonObject &json, AuthChangeEvent event)
{
    Session session;
    try {
        session = Session::fromJson(json);
    } catch (const Exception &error) {
        throw AuthException(error.message(), QString::fromUtf8("200"), QString::fromUtf8("null"));
    }
    setSession(session, event);
    return AuthResponse {session.user, session};
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(const QString &email, const QString &password)
{
    QJsonObject body;
    body.insert(QString::fromUtf8("email"), email);
    body.insert(QString::fromUtf8("password"), password);
    const auto response
        = co_await request(QByteArray("POST"), QString::fromUtf8("/token?grant_type=password"), withCaptcha(body));
    if (!response.ok())
        throw detail::authError(response);
    co_return acceptSession(parseObject(response), AuthChangeEvent::SignedIn);
}

// Every call generates a new pair and overwrites the stored verifier, so only the verifier of the
// latest sign-up or recovery request remains.
QString AuthClient::pkceChallenge()
{
    const auto pkce = detail::Pkce::generate();
    m_client->store().write(storageKey() + QString::fromUtf8("-code-verifier"), pkce.verifier);
    return pkce.challenge;
}

QCoro::Task<AuthResponse> AuthClient::signUp(const QString &email, const QString &password, const QJsonObject &data)
{
    const auto body = withCaptcha({
        {QString::fromUtf8("email"), email},
        {QString::fromUtf8("password"), password},
        {QString::fromUtf8("data"), data},
        {QString::fromUtf8("code_challenge"), pkceChallenge()},
        {QString::fromUtf8("code_challenge_method"), QString::fromUtf8("s256")},
    });
    const auto response = co_await request(QByteArray("POST"), QString::fromUtf8("/signup"), body);
    if (!response.ok())
        throw detail::authError(response);
    const QJsonObject json = parseObject(response);
    // With confirmation off the reply already holds tokens, and the user is signed in at once.
    if (json.contains(QLatin1String("access_token")))
        co_return acceptSession(json, AuthChangeEvent::SignedIn);
    // With e-mail confirmation on, the service answers with the user alone.
    const QJsonObject userJson
        = json.value(QLatin1String("user")).isObject() ? json.value(QLatin1String("user")).toObject() : json;
    try {
        co_return AuthResponse {User::fromJson(userJson), std::nullopt};
    } catch (const Exception &error) {
        throw AuthException(error.message(), QString::number(response.status), QString::fromUtf8("null"));
    }
}

QCoro::Task<> AuthClient::resetPasswordForEmail(const QString &email)
{
    const auto body = withCaptcha({
        {QString::fromUtf8("email"), email},
        {QString::fromUtf8("code_challenge"), pkceChallenge()},
        {QString::fromUtf8("code_challenge_method"), QString::fromUtf8("s256")},
    });
    // Success changes nothing locally; the reply body is not read.
    const auto response = co_await request(QByteArray("POST"), QString::fromUtf8("/recover"), body);
    if (!response.ok())
        throw detail::authError(response);
}

QCoro::Task<AuthResponse> AuthClient::verifyRecoveryOtp(const QString &email, const QString &token)
{
    const auto body = withCaptcha({
        {QString::fromUtf8("type"), QString::fromUtf8("recovery")},
        {QString::fromUtf8("email"), email},
        {QString::fromUtf8("token"), token},
        {QString::fromUtf8("redirect_to"), QJsonValue::Null},
    });
    const auto response = co_await request(QByteArray("POST"), QString::fromUtf8("/verify"), body);
    if (!response.ok())
        throw detail::authError(response);
    // The recovered session is stored and announced as PASSWORD_RECOVERY rather than SIGNED_IN.
    co_return acceptSession(parseObject(response), AuthChangeEvent::PasswordRecovery);
}

QCoro::Task<Session> AuthClient::refreshSession()
{
    if (!m_session)
        throw AuthException(
            QString::fromUtf8("Auth session missing!"), QString::fromUtf8("400"), QString::fromUtf8("null"));
    co_return co_await refreshWith(m_session->refreshToken);
}

// Only one refresh runs at a time. A caller arriving during one suspends on refreshFinished and
// then rethrows that refresh's error or copies its result, whatever token it passed in.
QCoro::Task<Session> AuthClient::refreshWith(QString refreshToken)
{
    if (m_refreshing) {
        co_await qCoro(this, &AuthClient::refreshFinished);
        if (m_refreshError)
            std::rethrow_exception(m_refreshError);
        co_return Session(*m_refreshResult);
    }
    // Reset before the request so waiters never see a previous refresh's result or error.
    m_refreshing = true;
    m_refreshError = nullptr;
    m_refreshResult.reset();
    try {
        QJsonObject body;
        body.insert(QString::fromUtf8("refresh_token"), refreshToken);
        const auto response
            = co_await request(QByteArray("POST"), QString::fromUtf8("/token?grant_type=refresh_token"), body);
        if (!response.ok())
            throw detail::authError(response);
        acceptSession(parseObject(response), AuthChangeEvent::TokenRefreshed);
        // acceptSession has just replaced m_session, so this is the refreshed session.
        m_refreshResult = m_session;
    } catch (const NetworkException &) {
        // A network failure keeps the session, so a later tick or request can retry.
        m_refreshError = std::current_exception();
    } catch (const SupabaseException &error) {
        // Signs out only when the current session is still the one whose token was refreshed; a
        // session replaced meanwhile, for example by a new sign-in, is left alone.
        m_refreshError = std::current_exception();
        const bool sameSession = m_session && m_session->refreshToken == refreshToken;
        const auto *authError = dynamic_cast<const AuthException *>(&error);
        // A token rotated by a parallel refresh elsewhere is harmless while ours is still valid.
        const bool reusedButValid = authError && authError->errorCode() == QLatin1String("refresh_token_already_used")
            && sameSession && !m_session->isExpired(0);
        if (sameSession && !reusedButValid) {
            qCInfo(lcAuth) << "Refreshing the session failed, signing out:" << error.toString();
            clearSession();
            emitState(AuthChangeEvent::SignedOut);
        }
    }
    // Cleared and signalled on every path, so waiting callers always resume; the error is rethrown
    // only after that.
    m_refreshing = false;
    emit refreshFinished();
    if (m_refreshError)
        std::rethrow_exception(m_refreshError);
    co_return Session(*m_refreshResult);
}

// No session gives the anon key. An expiring token is refreshed; after a network failure the old
// token is still used while its exp lies ahead, and rethrown once it has passed. Other refresh
// failures propagate, having possibly signed out already.
QCoro::Task<QString> AuthClient::accessTokenForRequest()
{
    if (!m_session)
        co_return m_client->anonKey();
    if (m_session->isExpired(expiryMarginSeconds)) {
        // A copy, because the refresh may replace or clear m_session.
        const Session expiring = *m_session;
        try {
            const Session refreshed = co_await refreshWith(expiring.refreshToken);
            co_return refreshed.accessToken;
        } catch (const NetworkException &) {
            // Still valid for a few seconds: let the request try; really expired: do not send it.
            if (expiring.isExpired(0))
                throw;
        }
        co_return expiring.accessToken;
    }
    // QCoro moves from an lvalue handed to co_return; a copy keeps the session intact.
    co_return QString(m_session->accessToken);
}

// Unlike accessTokenForRequest(), fails with "Auth session missing!" instead of falling back to
// the anon key, for endpoints that need a user.
QCoro::Task<QString> AuthClient::userToken()
{
    if (!m_session)
        throw AuthException(
            QString::fromUtf8("Auth session missing!"), QString::fromUtf8("400"), QString::fromUtf8("null"));
    co_return co_await accessTokenForRequest();
}

// Local state is cleared and SIGNED_OUT emitted first, even with no session, so signing out never
// fails locally. The server is then asked with the old access token to end this session only; 401,
// 403 and 404 are taken as already gone and not logged, other failures are only logged.
QCoro::Task<> AuthClient::signOut()
{
    // Copied before clearSession() empties m_session, so the old access token can still be sent.
    const auto session = m_session;
    clearSession();
    emitState(AuthChangeEvent::SignedOut);
    if (!session)
        co_return;
    try {
        // Named arguments: GCC 12 loses coroutine arguments that follow a temporary object.
        const QJsonObject noBody;
        const QString bearer = session->accessToken;
        const auto response
            = co_await request(QByteArray("POST"), QString::fromUtf8("/logout?scope=local"), noBody, bearer);
        if (!response.ok() && response.status != 401 && response.status != 403 && response.status != 404)
            qCInfo(lcAuth) << "The auth service refused the sign-out:" << detail::authError(response).toString();
    } catch (const SupabaseException &error) {
        // The session is already gone here; the server's copy expires on its own.
        qCInfo(lcAuth) << "Sign-out request failed:" << error.toString();
    }
}

QCoro::Task<User> AuthClient::getUser()
{
    const QString token = co_await userToken();
    const QJsonObject noBody;
    // Uses the user's token, refreshed first when about to expire.
    const auto response = co_await request(QByteArray("GET"), QString::fromUtf8("/user"), noBody, token);
    if (!response.ok())
        throw detail::authError(response);
    try {
        co_return User::fromJson(parseObject(response));
    } catch (const Exception &error) {
        throw AuthException(error.message(), QString::number(response.status), QString::fromUtf8("null"));
    }
}

QCoro::Task<User> AuthClient::updateUser(const QJsonObject &attributes)
{
    const QString token = co_await userToken();
    const auto response = co_await request(QByteArray("PUT"), QString::fromUtf8("/user"), attributes, token);
    if (!response.ok())
        throw detail::authError(response);
    User user;
    try {
        user = User::fromJson(parseObject(response));
    } catch (const Exception &error) {
        throw AuthException(error.message(), QString::number(response.status), QString::fromUtf8("null"));
    }
    // The session is updated and USER_UPDATED emitted only when the returned user is the signed-in
    // one; the tokens stay as they were.
    if (m_session && m_session->user.id == user.id) {
        Session updated = *m_session;
        updated.user = user;
        setSession(updated, AuthChangeEvent::UserUpdated);
    }
    co_return user;
}

// Persists compact JSON under storageKey() and always emits, even when the session did not change.
void AuthClient::setSession(const Session &session, AuthChangeEvent event)
{
    m_session = session;
    m_client->store().write(
        storageKey(), QString::fromUtf8(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact)));
    emitState(event);
}

// Emits nothing; callers emit SIGNED_OUT themselves.
void AuthClient::clearSession()
{
    m_session.reset();
    m_client->store().remove(storageKey());
}

void AuthClient::emitState(AuthChangeEvent event)
{
    qCInfo(lcAuth).noquote() << "Auth event" << toString(event);
    // The snapshot includes the current session and is what onAuthStateChange replays to new
    // listeners.
    m_lastState = AuthState {event, m_session};
    emit stateChanged(*m_lastState);
}

void AuthClient::onTick()
{
    // Skipped while a refresh is in flight, since refreshWith would only wait for it.
    if (!m_session || m_refreshing)
        return;
    const qint64 remaining = m_session->expiresAt - QDateTime::currentSecsSinceEpoch();
    // Refresh once fewer than three ticks are left before the token expires.
    if (remaining / tickSeconds >= refreshThresholdTicks)
        return;
    // Starts the refresh without awaiting it; errors are only logged. The coroutine lambda takes
    // the client and token as parameters, not captures, so they live in its frame after this
    // function returns.
    QCoro::connect(
        [](AuthClient *self, QString token) -> QCoro::Task<> {
            try {
                co_await self->refreshWith(token);
            } catch (const SupabaseException &error) {
                qCInfo(lcAuth) << "Automatic refresh failed:" << error.toString();
            }
        }(this, m_session->refreshToken),
        this, [] {});
}

} // namespace supabase
