#include "rest/rest_routes.h"

namespace qmc::server {

void registerRestRoutes(Router &, ServerContext &)
{ }

} // namespace qmc::server
