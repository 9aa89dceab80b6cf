#include "functions/functions_routes.h"

#include "core/server_context.h"
#include "functions/send_fcm_function.h"
#include "http/router.h"

#include <stdexcept>

namespace qmc::server {

// Registers the send-fcm function route and builds an FcmClient only when a service account file
// is configured; otherwise the function is given a null client.
void registerFunctionsRoutes(Router &router, ServerContext &context)
{
    const auto &config = context.config();
    std::unique_ptr<FcmClient> client;
    if (!config.fcmServiceAccount.empty()) {
        std::string error;
        // A configured account file that cannot be loaded throws here, so registration stops with
        // the option name and the error.
        auto account = ServiceAccount::fromFile(config.fcmServiceAccount, &error);
        if (!account)
            throw std::runtime_error("--fcm-service-account: " + error);
        client = std::make_unique<FcmClient>(
            std::move(*account), FcmClient::Endpoints {config.fcmBaseUrl, config.fcmOauthUrl});
    }
    // Shared ownership lets the handler lambda keep the function alive after this call returns.
    auto sendFcm = std::make_shared<SendFcmFunction>(context, std::move(client));
    router.add(http::verb::post, "/functions/v1/send-fcm",
        [sendFcm](const RequestContext &request) { return sendFcm->handle(request); });
}

} // namespace qmc::server
