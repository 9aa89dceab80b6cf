#pragma once

#include <qcoro/qcorotask.h>

namespace qmc {

// The outside services start-up connects, one method per step, in the order AppInitializer
// calls them. Each may throw; AppInitializer decides which failures end start-up.
class StartupServices
{
public:
    virtual ~StartupServices() = default;

    // True when the push-messaging platform has at least one initialized app.
    virtual QCoro::Task<bool> initializePushPlatform() = 0;
    virtual QCoro::Task<> initializeBackend() = 0;
    virtual QCoro::Task<> initializeNotifications() = 0;
    virtual QCoro::Task<> requestNotificationPermissions() = 0;
    virtual QCoro::Task<> initializePushNotifications() = 0;
};

} // namespace qmc
