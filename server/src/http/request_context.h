#pragma once

#include "http/http_types.h"
#include "http/query_params.h"

#include <map>
#include <string>

namespace qmc::server {

// What a handler sees of one request: the message, its decoded path and query, the path
// template's parameters and the peer's address (for rate limits).
struct RequestContext
{
    const HttpRequest &request;
    std::string path;
    QueryParams query;
    std::map<std::string, std::string> params;
    std::string remoteAddress;

    std::string param(const std::string &name) const
    {
        auto it = params.find(name);
        return it == params.end() ? std::string {} : it->second;
    }
};

} // namespace qmc::server
