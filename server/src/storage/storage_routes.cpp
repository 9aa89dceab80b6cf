#include "storage/storage_routes.h"

namespace qmc::server {

// The storage area registers its routes here.
void registerStorageRoutes(Router &, ServerContext &)
{ }

} // namespace qmc::server
