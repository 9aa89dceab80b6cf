/*
 * Parses auth-service JSON into `User` and `Session` values, throwing `Exception` when required
 * fields are missing. It also writes a session back to JSON and tests its expiry against the
 * current clock. `toString` gives each auth event its upper-case wire name.
 */
#include <supabase/auth_state.h>
#include <supabase/exception.h>
#include <supabase/session.h>

#include "jwt.h"

#include <QDateTime>

namespace supabase {

User User::fromJson(const QJsonObject &json)
{
    const QString id = json.value(QLatin1String("id")).toString();
    // A missing or non-string id reads as empty and is rejected.
    if (id.isEmpty())
        throw Exception(QStringLiteral("The auth service sent a user without an id"));
    User user;
    user.id = id;
    user.email = json.value(QLatin1String("email")).toString();
    user.role = json.value(QLatin1String("role")).toString();
    user.userMetadata = json.value(QLatin1String("user_metadata")).toObject();
    user.appMetadata = json.value(QLatin1String("app_metadata")).toObject();
    // The whole object is kept so that `toJson` can write the user back unchanged.
    user.raw = json;
    return user;
}

Session Session::fromJson(const QJsonObject &json)
{
    Session session;
    session.accessToken = json.value(QLatin1String("access_token")).toString();
    session.refreshToken = json.value(QLatin1String("refresh_token")).toString();
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        throw Exception(QStringLiteral("The auth service sent a session without tokens"));
    if (!json.value(QLatin1String("user")).isObject())
        throw Exception(QStringLiteral("The auth service sent a session without a user"));
    session.user = User::fromJson(json.value(QLatin1String("user")).toObject());
    // An absent `token_type` defaults to `bearer`.
    session.tokenType = json.value(QLatin1String("token_type")).toString(QStringLiteral("bearer"));
    // A missing `expires_in` reads as 0.
    session.expiresIn = json.value(QLatin1String("expires_in")).toInteger();
    // The token's own claim decides; the response field is only a fallback.
    const auto claims = detail::decodeJwtPayload(session.accessToken);
    // The claim is used only when the payload decodes and `exp` is a number. If neither it nor
    // `expires_at` is usable, the expiry is computed from now: `expires_in` 3600 at time T gives T
    // + 3600.
    if (claims && claims->value(QLatin1String("exp")).isDouble())
        session.expiresAt = claims->value(QLatin1String("exp")).toInteger();
    else if (json.value(QLatin1String("expires_at")).isDouble())
        session.expiresAt = json.value(QLatin1String("expires_at")).toInteger();
    else
        session.expiresAt = QDateTime::currentSecsSinceEpoch() + session.expiresIn;
    return session;
}

QJsonObject Session::toJson() const
{
    // Provider tokens are not kept, so they are always written as null.
    return QJsonObject {
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("expires_in"), expiresIn},
        {QStringLiteral("expires_at"), expiresAt},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("token_type"), tokenType},
        {QStringLiteral("provider_token"), QJsonValue::Null},
        {QStringLiteral("provider_refresh_token"), QJsonValue::Null},
        {QStringLiteral("user"), user.raw},
    };
}

bool Session::isExpired(qint64 marginSeconds) const
{
    // With `expiresAt` 1000 and a margin of 60, the session counts as expired from second 940 on.
    return expiresAt - marginSeconds <= QDateTime::currentSecsSinceEpoch();
}

QString toString(AuthChangeEvent event)
{
    switch (event) {
    case AuthChangeEvent::InitialSession:
        return QStringLiteral("INITIAL_SESSION");
    case AuthChangeEvent::SignedIn:
        return QStringLiteral("SIGNED_IN");
    case AuthChangeEvent::SignedOut:
        return QStringLiteral("SIGNED_OUT");
    case AuthChangeEvent::TokenRefreshed:
        return QStringLiteral("TOKEN_REFRESHED");
    case AuthChangeEvent::UserUpdated:
        return QStringLiteral("USER_UPDATED");
    case AuthChangeEvent::PasswordRecovery:
        return QStringLiteral("PASSWORD_RECOVERY");
    }
    return {};
}

} // namespace supabase
