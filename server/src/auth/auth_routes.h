/*
 * Declares the single entry point that adds the auth routes to a router.
 */
#pragma once

namespace qmc::server {

class Router;
class ServerContext;

void registerAuthRoutes(Router &router, ServerContext &context);

} // namespace qmc::server
