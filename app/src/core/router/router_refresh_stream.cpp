#include "core/router/router_refresh_stream.h"

#include "features/auth/data/auth_repository.h"

namespace qmc {

RouterRefreshStream::RouterRefreshStream(const AuthRepository &repository, QObject *parent) : QObject(parent)
{
    // The subscription is tied to this object, so it ends when the router's notifier goes.
    repository.authStateChanges(this, [this](const supabase::AuthState &) {
        ++m_notifications;
        Q_EMIT changed();
    });
}

RouterRefreshStream::~RouterRefreshStream() = default;

} // namespace qmc
