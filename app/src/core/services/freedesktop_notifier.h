#pragma once

#include "core/services/desktop_notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace qmc {

// Desktop notifications through the org.freedesktop.Notifications service of the session bus
// (every Linux desktop offers one). A notification shown again under the same id replaces the
// earlier one, as the server's replaces_id allows.
class FreedesktopNotifier : public QObject, public DesktopNotifier
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FreedesktopNotifier)

public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interface = QStringLiteral("org.freedesktop.Notifications");

    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~FreedesktopNotifier() override;

    QCoro::Task<> initialize(NotificationRegistration registration, TapCallback onTap) override;
    QCoro::Task<> requestPermission() override;
    QCoro::Task<> show(int id, QString title, QString body) override;

private slots:
    void onActionInvoked(uint serverId, const QString &actionKey);

private:
    QDBusConnection m_bus;
    NotificationRegistration m_registration;
    TapCallback m_onTap;
    bool m_initialized = false;
    // Our ids to the server's, so that showing an id again replaces its notification.
    QHash<int, uint> m_serverIds;
};

} // namespace qmc
