/*
 * Declares the function that registers the realtime WebSocket route on a router.
 */
#pragma once

namespace qmc::server {

class Router;
class ServerContext;

void registerRealtimeRoutes(Router &router, ServerContext &context);

} // namespace qmc::server
