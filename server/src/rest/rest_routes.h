/*
 * Declares the hook that installs REST table routes on a router.
 */
#pragma once

namespace qmc::server {

class Router;
class ServerContext;

void registerRestRoutes(Router &router, ServerContext &context);

} // namespace qmc::server
