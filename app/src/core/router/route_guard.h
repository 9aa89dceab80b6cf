#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace qmc {

class AuthRepository;
struct RouteState;

// Decides, before every navigation and after every auth event, where a location really leads:
// signed-out users stay on the sign-in pages; a user who is signed in and on a sign-in page is
// moved on to "/admin" or "/student" by e-mail and profile role, except banned and unverified
// students, whom the sign-in flow is about to sign out again.
class RouteGuard
{
public:
    RouteGuard(std::shared_ptr<AuthRepository> repository, QString adminEmail);

    // The location to go to instead of `target`, or nothing to stay.
    [[nodiscard]] QCoro::Task<std::optional<QString>> redirect(const RouteState &target) const;

    // "/login", "/admin-login", "/forgot-password" and "/register".
    [[nodiscard]] static bool isSignInPath(const QString &path);

private:
    static QCoro::Task<std::optional<QString>> decide(
        std::shared_ptr<AuthRepository> repository, QString adminEmail, QString path);

    std::shared_ptr<AuthRepository> m_repository;
    QString m_adminEmail;
};

} // namespace qmc
