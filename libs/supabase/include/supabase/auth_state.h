#pragma once

#include <supabase/session.h>

#include <QMetaType>
#include <QString>

#include <optional>

namespace supabase {

enum class AuthChangeEvent {
    InitialSession,
    SignedIn,
    SignedOut,
    TokenRefreshed,
    UserUpdated,
    PasswordRecovery,
};

// "INITIAL_SESSION", "SIGNED_IN", ... as the auth service's clients name them.
QString toString(AuthChangeEvent event);

struct AuthState
{
    AuthChangeEvent event = AuthChangeEvent::InitialSession;
    std::optional<Session> session;
};

} // namespace supabase

Q_DECLARE_METATYPE(supabase::AuthState)
