/*
 * Registers the channel's handler on the messenger. The handler maps the two method names to the
 * platform's capture exclusion and answers every call.
 */
#include "security_channel_handler.h"

#include "platform/platform_integration.h"

#include <engine/method_channel.h>

namespace qmc::host {

void SecurityChannelHandler::install(engine::BinaryMessenger *messenger, PlatformIntegration *platform)
{
    engine::MethodChannel(channelName, messenger)
        .setMethodCallHandler([platform](const engine::MethodCall &call, const engine::MethodReply &reply) {
            // Names are matched exactly, so differences in case, spacing or a prefix fall through
            // to notImplemented.
            if (call.method == QLatin1String("enableScreenshotRestriction")) {
                platform->setCaptureExcluded(true);
                reply.success();
            } else if (call.method == QLatin1String("disableScreenshotRestriction")) {
                platform->setCaptureExcluded(false);
                reply.success();
            } else {
                reply.notImplemented();
            }
        });
}

} // namespace qmc::host
