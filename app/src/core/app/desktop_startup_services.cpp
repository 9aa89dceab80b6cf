/*
 * Desktop start-up steps. The push-platform step throws, so AppInitializer leaves
 * pushPlatformReady false and skips the push-notification step. The backend step loads the
 * installation settings and passes requireBackend either the file named by QMC_SETTINGS_FILE or
 * the default files, then awaits Backend::initialize. The notification steps use the
 * NotificationService singleton.
 */
#include "core/app/desktop_startup_services.h"

#include "core/backend/backend.h"
#include "core/config/installation_settings_loader.h"
#include "core/services/notification_service.h"

#include <QProcessEnvironment>

#include <stdexcept>

namespace qmc {

QCoro::Task<bool> DesktopStartupServices::initializePushPlatform()
{
    // The co_return below only makes this a coroutine; the exception reaches AppInitializer's
    // catch around the await.
    throw std::runtime_error("push messaging is not available on this platform");
    co_return false;
}

QCoro::Task<> DesktopStartupServices::initializeBackend()
{
    InstallationSettings settings = InstallationSettingsLoader::load();
    const QString explicitFile = QProcessEnvironment::systemEnvironment().value(QStringLiteral("QMC_SETTINGS_FILE"));
    InstallationSettingsLoader::requireBackend(
        settings, explicitFile.isEmpty() ? InstallationSettingsLoader::defaultFiles() : QStringList {explicitFile});
    co_await Backend::initialize(std::move(settings));
}

QCoro::Task<> DesktopStartupServices::initializeNotifications()
{
    NotificationService &service = NotificationService::instance();
    // Reads Backend::settings(), so this step must come after initializeBackend, or it throws
    // logic_error.
    service.setActivatorGuid(Backend::settings().notificationActivatorGuid);
    co_await service.init();
}

QCoro::Task<> DesktopStartupServices::requestNotificationPermissions()
{
    co_await NotificationService::instance().requestPermissions();
}

QCoro::Task<> DesktopStartupServices::initializePushNotifications()
{
    // Only reached when the push platform started, which it does not on the desktop.
    throw std::runtime_error("push notifications are not available on this platform");
    co_return;
}

} // namespace qmc
