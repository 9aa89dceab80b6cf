/*
 * Wires the auth endpoints into a router. One AuthController is shared by every route, and each
 * route's handler is a small lambda that forwards the request to one of the controller's member
 * functions.
 */
#include "auth/auth_routes.h"

#include "auth/auth_controller.h"
#include "http/router.h"

#include <memory>

namespace qmc::server {

void registerAuthRoutes(Router &router, ServerContext &context)
{
    // The controller is owned by a shared_ptr that is copied into every handler, so it outlives
    // this function and lives as long as any registered route.
    auto auth = std::make_shared<AuthController>(context);
    // bind turns a member-function pointer into a handler that takes only the request, which is
    // why every bound method must have the signature HttpResponse(const RequestContext &).
    auto bind = [auth](HttpResponse (AuthController::*method)(const RequestContext &)) {
        return [auth, method](const RequestContext &request) {
            return (auth.get()->*method)(request);
        };
    };
    // Password grants, sign-ups and password changes hash with argon2id.
    constexpr auto heavy = Router::Cost::Heavy;
    router.add(http::verb::post, "/auth/v1/token", bind(&AuthController::token), kDefaultBodyLimit, heavy);
    router.add(http::verb::post, "/auth/v1/signup", bind(&AuthController::signup), kDefaultBodyLimit, heavy);
    // Only token, signup and PUT user pass the heavy cost. These remaining routes use router.add's
    // defaults for both the body limit and the cost.
    router.add(http::verb::post, "/auth/v1/recover", bind(&AuthController::recover));
    router.add(http::verb::post, "/auth/v1/verify", bind(&AuthController::verify));
    router.add(http::verb::post, "/auth/v1/logout", bind(&AuthController::logout));
    router.add(http::verb::get, "/auth/v1/user", bind(&AuthController::getUser));
    router.add(http::verb::put, "/auth/v1/user", bind(&AuthController::updateUser), kDefaultBodyLimit, heavy);
    router.add(http::verb::get, "/auth/v1/settings", bind(&AuthController::settings));
}

} // namespace qmc::server
