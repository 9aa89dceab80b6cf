/*
 * Implements desktop notifications with one QSystemTrayIcon, created on the first successful
 * initialize() and shown from then on. A click on any balloon message calls the stored tap
 * callback with an empty payload.
 */
#include "core/services/tray_notifier.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace qmc {

TrayNotifier::TrayNotifier(QObject *parent) : QObject(parent)
{ }

TrayNotifier::~TrayNotifier() = default;

QCoro::Task<> TrayNotifier::initialize(NotificationRegistration registration, TapCallback onTap)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw std::runtime_error("the system tray is not available");
    // Later initialize() calls reuse the icon and the tooltip from the first registration, but
    // replace the tap callback.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/assets/images/IMG.png")), this);
        m_tray->setToolTip(registration.appName);
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (m_onTap)
                m_onTap(QString());
        });
    }
    m_onTap = std::move(onTap);
    m_tray->show();
    co_return;
}

QCoro::Task<> TrayNotifier::requestPermission()
{
    // Tray messages need no permission; the user silences them in the system's settings.
    co_return;
}

QCoro::Task<> TrayNotifier::show(int id, QString title, QString body)
{
    // Tray messages have no id, so each show() is a new message and nothing is replaced.
    Q_UNUSED(id);
    if (!m_tray)
        throw std::runtime_error("the notification client is not initialized");
    if (!QSystemTrayIcon::supportsMessages())
        throw std::runtime_error("the system tray does not show messages");
    m_tray->showMessage(title, body, QIcon(QStringLiteral(":/assets/images/IMG.png")));
    co_return;
}

} // namespace qmc
