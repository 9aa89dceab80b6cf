#pragma once

#include "http/http_types.h"
#include "http/request_context.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qmc::server {

using Handler = std::function<HttpResponse(const RequestContext &)>;

// Takes over the connection after an HTTP upgrade request (WebSocket). The handler owns the
// stream from then on; `request` is the upgrade request, already read in full.
using UpgradeHandler
    = std::function<void(boost::beast::tcp_stream stream, HttpRequest request, std::string remoteAddress)>;

// Method + path template → handler. Templates are "/"-separated segments; "{name}" matches one
// segment, a final "{name*}" matches the rest of the path (possibly empty).
class Router
{
public:
    // Heavy routes keep a core busy for tens of milliseconds (password hashing); they run on a
    // pool of their own so that a rush of sign-ins does not hold up every other request.
    enum class Cost { Light, Heavy };

    struct Route
    {
        std::optional<http::verb> method; // nullopt: any method
        std::vector<std::string> segments;
        Handler handler;
        UpgradeHandler upgrade;
        std::size_t bodyLimit = kDefaultBodyLimit;
        Cost cost = Cost::Light;
    };

    struct Match
    {
        const Route *route = nullptr;
        std::map<std::string, std::string> params;
        bool pathKnown = false; // a route has this path, but not for this method
    };

    void add(http::verb method, const std::string &pathTemplate, Handler handler,
        std::size_t bodyLimit = kDefaultBodyLimit, Cost cost = Cost::Light);
    void addAnyMethod(const std::string &pathTemplate, Handler handler, std::size_t bodyLimit = kDefaultBodyLimit);
    void addUpgrade(const std::string &pathTemplate, UpgradeHandler handler);

    Match find(http::verb method, const std::string &path, bool isUpgrade) const;

private:
    std::vector<Route> m_routes;
};

} // namespace qmc::server
