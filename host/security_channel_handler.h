#pragma once

#include <QString>

namespace engine {
class BinaryMessenger;
}

namespace qmc::host {

class PlatformIntegration;

// Serves "com.qmc_exam_app/security": "enableScreenshotRestriction" and
// "disableScreenshotRestriction" switch the window's capture exclusion and always answer
// success without a value; every other method is not implemented. The handler stays installed
// on the messenger for the life of the engine.
class SecurityChannelHandler
{
public:
    static inline const QString channelName = QStringLiteral("com.qmc_exam_app/security");

    static void install(engine::BinaryMessenger *messenger, PlatformIntegration *platform);
};

} // namespace qmc::host
