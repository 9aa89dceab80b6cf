/*
 * Checks and normalizes the options, then builds the per-client pieces: one HTTP transport, the
 * auth client and the realtime client. The constructor forwards auth state changes to the realtime
 * client as token updates. sendAuthorized is the path other clients use to send requests: it waits
 * for a token from auth, adds the key, bearer and client-info headers, and hands the request to
 * the transport.
 */
#include <supabase/client.h>
#include <supabase/exception.h>
#include <supabase/realtime_client.h>
#include <supabase/settings_session_store.h>

#include "http_transport.h"
#include "jwt.h"

namespace supabase {

namespace {

// Throws Exception on the first problem found; messages show the URL without user info and report
// only the key's length.
void validate(const ClientOptions &options)
{
    const QUrl &url = options.url;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw Exception(QString::fromUtf8("Invalid backend URL \"%1\": expected an http:// or https:// address such as "
                                          "https://your-project.supabase.co")
                            .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    // Request paths are appended to this URL later, so a query or fragment would end up in the
    // middle of them.
    if (url.hasQuery() || url.hasFragment())
        throw Exception(QString::fromUtf8("Invalid backend URL \"%1\": it must not carry a query or fragment")
                            .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    if (options.anonKey.isEmpty())
        throw Exception(QString::fromUtf8("The backend anonymous key is missing"));
    // The key itself is never echoed: it is a credential, even if a public one.
    if (!detail::decodeJwtPayload(options.anonKey))
        throw Exception(
            QString::fromUtf8("Invalid backend anonymous key: expected a JWT (three base64url parts joined by "
                              "dots), got %1 characters that are not one")
                .arg(options.anonKey.size()));
    if (options.timeout.count() <= 0)
        throw Exception(QString::fromUtf8("The request timeout must be positive"));
}

// Takes the options by value and returns the adjusted copy that becomes m_options.
ClientOptions normalized(ClientOptions options)
{
    validate(options);
    QString path = options.url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    options.url.setPath(path);
    // When no session store is given, sessions go to a SettingsSessionStore.
    if (!options.store)
        options.store = std::make_shared<SettingsSessionStore>();
    return options;
}

} // namespace

Client::Client(ClientOptions options, QObject *parent)
    : QObject(parent), m_options(normalized(std::move(options))),
      m_transport(std::make_unique<detail::HttpTransport>(m_options.timeout))
{
    m_auth = std::make_unique<AuthClient>(this);
    m_realtime = std::make_unique<RealtimeClient>(
        m_options.url, m_options.anonKey, m_options.heartbeatInterval, m_options.realtimeTimeout);
    // The socket follows the session: every new token goes to the joined channels.
    connect(m_auth.get(), &AuthClient::stateChanged, this, [this](const AuthState &state) {
        // Without a session, the socket falls back to the anon key only on sign-out or the initial
        // session; other session-less events leave the last token in place.
        if (state.session)
            m_realtime->setAuth(state.session->accessToken);
        else if (state.event == AuthChangeEvent::SignedOut || state.event == AuthChangeEvent::InitialSession)
            m_realtime->setAuth(m_options.anonKey);
    });
}

Client::~Client()
{
    // Channels talk to the socket while they leave; the realtime client goes first.
    m_realtime.reset();
    m_auth.reset();
}

// Returns a parentless client owned by the caller.
std::unique_ptr<Client> Client::create(ClientOptions options)
{
    return std::make_unique<Client>(std::move(options));
}

QCoro::Task<> Client::initialize()
{
    co_await m_auth->initialize();
}

QString Client::clientInfo()
{
    return QString::fromUtf8("qmc-supabase-cpp/" QMC_SUPABASE_VERSION);
}

QCoro::Task<detail::HttpResponse> Client::sendAuthorized(detail::HttpRequest request)
{
    // Every request waits for the auth client's current token before anything is sent.
    const QString token = co_await m_auth->accessTokenForRequest();
    // setHeader replaces any same-named header the caller already set, so these three values
    // always win.
    request.setHeader("apikey", m_options.anonKey.toUtf8());
    request.setHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader("X-Client-Info", clientInfo().toUtf8());
    co_return co_await m_transport->send(std::move(request));
}

} // namespace supabase
