#pragma once

#include <supabase/auth_response.h>
#include <supabase/auth_state.h>
#include <supabase/session.h>
#include <supabase/user.h>

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>

namespace supabase {

class Client;
namespace detail {
struct HttpResponse;
}

// The auth service: password sign-in, sign-up, recovery by e-mail code, refresh, sign-out and the
// signed-in user. Holds the session, persists it under "sb-<host label>-auth-token", refreshes it
// on a 10-second ticker and before requests, and reports every change as an AuthState.
// Failures of the service are AuthException, transport failures NetworkException.
class AuthClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthClient)

public:
    explicit AuthClient(Client *client);
    ~AuthClient() override;

    QCoro::Task<AuthResponse> signInWithPassword(const QString &email, const QString &password);
    // `data` becomes the user's metadata (e.g. {"full_name": ...}).
    QCoro::Task<AuthResponse> signUp(const QString &email, const QString &password, const QJsonObject &data = {});
    // Sends the password-recovery e-mail, which carries a numeric code.
    QCoro::Task<> resetPasswordForEmail(const QString &email);
    // Verifies a recovery code; a correct code signs the user in (event PASSWORD_RECOVERY).
    QCoro::Task<AuthResponse> verifyRecoveryOtp(const QString &email, const QString &token);
    QCoro::Task<Session> refreshSession();
    // Ends the session locally at once (SIGNED_OUT) and tells the service; never throws.
    QCoro::Task<> signOut();
    QCoro::Task<User> getUser();
    // Changes the signed-in user, e.g. updateUser({{"password", newPassword}}) (event USER_UPDATED).
    QCoro::Task<User> updateUser(const QJsonObject &attributes);

    std::optional<Session> currentSession() const { return m_session; }
    std::optional<User> currentUser() const;
    std::optional<AuthState> lastState() const { return m_lastState; }

    // Calls `listener` with the latest state right away (if any), then with every later one, for
    // as long as `context` lives.
    QMetaObject::Connection onAuthStateChange(const QObject *context, std::function<void(const AuthState &)> listener);

    // The persisted-session key, "sb-<first label of the host>-auth-token".
    QString storageKey() const;

    // Used by the client: restores the persisted session (INITIAL_SESSION) and starts the ticker.
    QCoro::Task<> initialize();
    // Used by REST, storage, functions: the bearer token, refreshing first when it expires soon.
    QCoro::Task<QString> accessTokenForRequest();

signals:
    void stateChanged(const supabase::AuthState &state);
    // Internal: a refresh in flight finished; concurrent callers wait for it instead of refreshing twice.
    void refreshFinished();

private:
    QCoro::Task<detail::HttpResponse> request(
        QByteArray method, QString pathAndQuery, QJsonObject body, QString bearer = {});
    QCoro::Task<QString> userToken();
    QCoro::Task<Session> refreshWith(QString refreshToken);
    AuthResponse acceptSession(const QJsonObject &json, AuthChangeEvent event);
    void setSession(const Session &session, AuthChangeEvent event);
    void clearSession();
    void emitState(AuthChangeEvent event);
    void onTick();
    QString pkceChallenge();

    Client *m_client = nullptr;
    std::optional<Session> m_session;
    std::optional<AuthState> m_lastState;
    QTimer m_ticker;
    bool m_refreshing = false;
    std::exception_ptr m_refreshError;
    std::optional<Session> m_refreshResult;
};

} // namespace supabase
