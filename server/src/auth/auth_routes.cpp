#include "auth/auth_routes.h"

namespace qmc::server {

void registerAuthRoutes(Router &, ServerContext &)
{ }

} // namespace qmc::server
