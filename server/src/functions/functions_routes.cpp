#include "functions/functions_routes.h"

namespace qmc::server {

// The functions area registers its routes here.
void registerFunctionsRoutes(Router &, ServerContext &)
{ }

} // namespace qmc::server
