#pragma once

#include "core/router/route.h"
#include "core/state/provider.h"

#include <memory>
#include <vector>

namespace qmc {

class ProviderContainer;
class Router;

// The app's route table and the router built over it.
class AppRouter
{
public:
    static inline const QString initialLocation = QStringLiteral("/login");

    // Every page reachable by location. Pages receive the container from here.
    [[nodiscard]] static std::vector<Route> routes(ProviderContainer &container);
};

// The one router of the main application: the route table, the route guard, and a refresh on
// every auth event. Rebuilt (a fresh router at "/login") when the auth repository changes.
//
//     auto router = container.read(routerProvider);
//     auto *view = new RouterView(router.get());
extern const Provider<std::shared_ptr<Router>> routerProvider;

} // namespace qmc
