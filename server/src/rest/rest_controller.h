#pragma once

#include "http/http_types.h"
#include "http/request_context.h"

namespace qmc::server {

class ServerContext;

// The PostgREST subset under /rest/v1/<table>: GET/HEAD reads, POST inserts and upserts,
// PATCH updates, DELETE deletes, with PostgREST's statuses, headers and error bodies.
class RestController
{
public:
    explicit RestController(ServerContext &context);

    HttpResponse handle(const RequestContext &request);

private:
    ServerContext &m_context;
};

} // namespace qmc::server
