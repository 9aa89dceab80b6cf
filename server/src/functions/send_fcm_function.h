#pragma once

#include "functions/fcm_client.h"
#include "http/http_types.h"
#include "http/request_context.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace qmc::server {

class ServerContext;

// The "send-fcm" edge function: an administrator's notification goes as a push message to every
// device token in "user_devices"; tokens FCM no longer knows are dropped from the table.
class SendFcmFunction
{
public:
    // Without a client, push delivery is not configured and every token counts as a failure.
    SendFcmFunction(ServerContext &context, std::unique_ptr<FcmClient> client);

    HttpResponse handle(const RequestContext &request);

    std::vector<std::string> deviceTokens();
    void forgetTokens(const std::vector<std::string> &tokens);

private:
    ServerContext &m_context;
    std::unique_ptr<FcmClient> m_client;
    std::atomic<bool> m_reportedUnconfigured = false;
};

} // namespace qmc::server
