/*
 * Wraps one DesktopNotifier behind an app-wide service. It turns the notifier's failures into
 * warnings for init() and showNotification() and records whether initialization succeeded.
 */
#include "core/services/notification_service.h"

#include "core/common/debug_log.h"
#include "core/services/freedesktop_notifier.h"
#include "core/services/tray_notifier.h"
#include "core/state/exception_text.h"

#include <QCoreApplication>
#include <QDebug>

namespace qmc {

NotificationService &NotificationService::instance()
{
#ifdef Q_OS_WIN
    // A function-local static, so only the first call builds the service; it is parented to the
    // application object rather than destroyed as a static.
    static auto *service = new NotificationService(std::make_unique<TrayNotifier>(), QCoreApplication::instance());
#else
    static auto *service
        = new NotificationService(std::make_unique<FreedesktopNotifier>(), QCoreApplication::instance());
#endif
    return *service;
}

NotificationService::NotificationService(std::unique_ptr<DesktopNotifier> notifier, QObject *parent)
    : QObject(parent), m_notifier(std::move(notifier))
{ }

NotificationService::~NotificationService() = default;

QCoro::Task<> NotificationService::init()
{
    try {
        // The tap callback only logs the payload. m_registration carries any activator GUID set
        // before this call.
        co_await m_notifier->initialize(m_registration,
            [](const QString &payload) { debugLog(QStringLiteral("Notification tapped: ") + payload); });
        // Set only after the notifier's initialize() returns, so after a failed init every later
        // showNotification() refuses and logs.
        m_initialized = true;
        debugLog(QStringLiteral("Local notification client initialized"));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Failed to initialize local notifications: ")
                + exceptionText(std::current_exception());
    }
}

QCoro::Task<> NotificationService::requestPermissions()
{
    co_await m_notifier->requestPermission();
}

QCoro::Task<> NotificationService::showNotification(int id, QString title, QString body)
{
    try {
        // The notifier is never called before a successful init(); this refusal goes to the same
        // warning as a notifier failure.
        if (!m_initialized)
            throw std::runtime_error("notifications are not initialized");
        co_await m_notifier->show(id, title, body);
        debugLog(QStringLiteral("Notification shown for ID: %1").arg(id));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Error showing notification: ")
                + exceptionText(std::current_exception());
    }
}

} // namespace qmc
