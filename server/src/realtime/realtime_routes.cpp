/*
 * Creates the realtime hub, starts its feed subscription, closes its sessions at server shutdown,
 * and routes WebSocket upgrades of /realtime/v1/websocket to it.
 */
#include "realtime/realtime_routes.h"

#include "core/server_context.h"
#include "http/router.h"
#include "realtime/realtime_hub.h"

namespace qmc::server {

void registerRealtimeRoutes(Router &router, ServerContext &context)
{
    auto hub = std::make_shared<RealtimeHub>(context);
    hub->start();
    // The shutdown hook holds only a weak pointer, while the upgrade handler's copy keeps the hub
    // alive for as long as the router holds the route.
    context.onShutdown([weak = std::weak_ptr<RealtimeHub>(hub)] {
        if (auto hub = weak.lock())
            hub->closeAll();
    });
    router.addUpgrade(
        "/realtime/v1/websocket", [hub](boost::beast::tcp_stream stream, HttpRequest request, std::string) {
            hub->accept(std::move(stream), std::move(request));
        });
}

} // namespace qmc::server
