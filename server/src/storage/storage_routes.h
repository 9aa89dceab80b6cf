#pragma once

namespace qmc::server {

class Router;
class ServerContext;

void registerStorageRoutes(Router &router, ServerContext &context);

} // namespace qmc::server
