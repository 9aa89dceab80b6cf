/*
 * Builds the app's route table of sign-in pages and the routerProvider that wraps it in a Router.
 * The provider watches the auth repository, so a new repository builds a new router. That router's
 * redirect hook (a RouteGuard) and its refresh stream both use the repository it was built with.
 */
#include "core/router/app_router.h"

#include "core/backend/backend.h"
#include "core/router/route_guard.h"
#include "core/router/router.h"
#include "core/router/router_refresh_stream.h"
#include "features/auth/data/auth_repository_provider.h"
#include "features/auth/presentation/screens/admin_login_screen.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"

namespace qmc {

std::vector<Route> AppRouter::routes(ProviderContainer &container)
{
    // The builders capture a pointer to the container, so the container has to outlive every
    // router built from this table. Each call of a builder makes a new screen.
    ProviderContainer *providers = &container;
    // The dashboards ("/admin", "/student") and the pages nested below them join this table as
    // they are built; until then those locations show the router's error page.
    return {
        {.path = QStringLiteral("/login"),
            .builder =
                [providers](const RouteState &) {
                    // The cast gives every builder lambda the QWidget * return type that
                    // PageBuilder expects.
                    return static_cast<QWidget *>(new LoginScreen(*providers));
                }},
        {.path = QStringLiteral("/register"),
            .builder =
                [providers](const RouteState &) {
                    return static_cast<QWidget *>(new RegisterScreen(*providers));
                }},
        {.path = QStringLiteral("/admin-login"),
            .builder =
                [providers](const RouteState &) {
                    return static_cast<QWidget *>(new AdminLoginScreen(*providers));
                }},
        {.path = QStringLiteral("/forgot-password"),
            .builder =
                [providers](const RouteState &) {
                    return static_cast<QWidget *>(new ForgotPasswordScreen(*providers));
                }},
    };
}

const Provider<std::shared_ptr<Router>> routerProvider = Provider<std::shared_ptr<Router>>::autoDispose([](Ref &ref) {
    const std::shared_ptr<AuthRepository> repository = ref.watch(authRepositoryProvider);
    // read, not watch: the guard keeps the admin e-mail it was built with, and only a repository
    // change rebuilds the router.
    const QString adminEmail = ref.read(installationSettingsProvider).adminEmail;

    // deleteLater: the router may be dropped from inside one of its own signals.
    std::shared_ptr<Router> router(new Router(AppRouter::routes(ref.container()), AppRouter::initialLocation),
        [](Router *doomed) { doomed->deleteLater(); });
    // Shared, so the redirect lambda keeps the guard alive for as long as any copy of the hook
    // exists. resolve() copies the hook for each check.
    const auto guard = std::make_shared<RouteGuard>(repository, adminEmail);
    router->setRedirect([guard](const RouteState &target) { return guard->redirect(target); });

    // Parented to the router, so the stream dies with it. Each changed signal re-runs the hook
    // through Router::refresh, which does nothing before the router has started.
    auto *refresh = new RouterRefreshStream(*repository, router.get());
    QObject::connect(refresh, &RouterRefreshStream::changed, router.get(), &Router::refresh);
    return router;
});

} // namespace qmc
