/*
 * Declares the entry point that registers the functions routes on a router, given the server
 * context.
 */
#pragma once

namespace qmc::server {

class Router;
class ServerContext;

void registerFunctionsRoutes(Router &router, ServerContext &context);

} // namespace qmc::server
