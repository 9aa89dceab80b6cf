/*
 * Mounts the REST table endpoint on the router: one shared controller answers every HTTP method on
 * /rest/v1/{table}.
 */
#include "rest/rest_routes.h"

#include "http/router.h"
#include "rest/rest_controller.h"

#include <memory>

namespace qmc::server {

void registerRestRoutes(Router &router, ServerContext &context)
{
    auto controller = std::make_shared<RestController>(context);
    // The lambda holds the shared pointer, so the controller lives as long as the route.
    router.addAnyMethod(
        "/rest/v1/{table}", [controller](const RequestContext &request) { return controller->handle(request); });
}

} // namespace qmc::server
