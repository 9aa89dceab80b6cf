#include "realtime/realtime_routes.h"

namespace qmc::server {

// The realtime area registers its routes here.
void registerRealtimeRoutes(Router &, ServerContext &)
{ }

} // namespace qmc::server
