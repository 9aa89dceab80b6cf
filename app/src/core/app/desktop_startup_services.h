#pragma once

#include "core/app/startup_services.h"

namespace qmc {

// The real start-up services of the desktop app.
//
// The push-messaging platform (Firebase) has no desktop client, so its step reports it
// unavailable and the push service step never runs. The backend step loads the installation
// settings and creates the one backend client; the notification steps use NotificationService.
class DesktopStartupServices final : public StartupServices
{
public:
    DesktopStartupServices() = default;

    QCoro::Task<bool> initializePushPlatform() override;
    QCoro::Task<> initializeBackend() override;
    QCoro::Task<> initializeNotifications() override;
    QCoro::Task<> requestNotificationPermissions() override;
    QCoro::Task<> initializePushNotifications() override;
};

} // namespace qmc
