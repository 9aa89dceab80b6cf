#include "core/router/route_guard.h"

#include "core/common/debug_log.h"
#include "core/router/route_state.h"
#include "core/state/exception_text.h"
#include "features/auth/data/auth_repository.h"

#include <QUrl>

namespace qmc {

namespace {

const QString loginPath = QStringLiteral("/login");
const QString adminPath = QStringLiteral("/admin");
const QString studentPath = QStringLiteral("/student");
const QString registerPath = QStringLiteral("/register");

QString pathOf(const QString &location)
{
    QString path = QUrl(location).path();
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

void logProfileFailure(const QString &error)
{
    debugLog(QStringLiteral("DEBUG: route guard could not read the profile: ") + error);
}

} // namespace

RouteGuard::RouteGuard(std::shared_ptr<AuthRepository> repository, QString adminEmail)
    : m_repository(std::move(repository)), m_adminEmail(std::move(adminEmail))
{ }

bool RouteGuard::isSignInPath(const QString &path)
{
    return path == loginPath || path == QLatin1String("/admin-login") || path == QLatin1String("/forgot-password")
        || path == registerPath;
}

QCoro::Task<std::optional<QString>> RouteGuard::redirect(const RouteState &target) const
{
    return decide(m_repository, m_adminEmail, pathOf(target.location));
}

QCoro::Task<std::optional<QString>> RouteGuard::decide(
    std::shared_ptr<AuthRepository> repository, QString adminEmail, QString path)
{
    const std::optional<supabase::User> user = repository->currentUser();
    const bool onSignInPage = isSignInPath(path);
    if (!user)
        co_return onSignInPage ? std::nullopt : std::optional(loginPath);
    if (!onSignInPage)
        co_return std::nullopt;
    if (!adminEmail.isEmpty() && user->email == adminEmail)
        co_return adminPath;

    try {
        const std::optional<Student> profile = co_await repository->getStudentProfile(user->id);
        if (profile && profile->role == QLatin1String("admin"))
            co_return adminPath;
        // The sign-in flow signs banned and unverified students out again; they stay here.
        if (profile && profile->role == QLatin1String("student") && (profile->isBanned || !profile->isVerified))
            co_return std::nullopt;
        // Sign-up signs the new account in before the registration page has written its profile;
        // moving on now would show the student area to an unverified account. The page goes to
        // "/login" itself once the profile exists.
        if (!profile && path == registerPath)
            co_return std::nullopt;
        co_return studentPath;
    } catch (...) {
        logProfileFailure(exceptionText(std::current_exception()));
        co_return std::nullopt;
    }
}

} // namespace qmc
