#pragma once

#include "core/services/desktop_notifier.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qmc {

// Shows desktop notifications for the whole app: announcements of the dashboards, foreground
// push messages, the administrator's test notification. One shared object per run (instance());
// tests build their own around a notifier of their choice.
//
// init() and showNotification() log their failures and never throw; requestPermissions() lets
// its failure reach the caller.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationService)

public:
    // Created on first use with the platform's notifier: the freedesktop service on Linux and
    // the tray on Windows.
    static NotificationService &instance();

    explicit NotificationService(std::unique_ptr<DesktopNotifier> notifier, QObject *parent = nullptr);
    ~NotificationService() override;

    // The installation's activator GUID; used by init() on systems that register one.
    void setActivatorGuid(const QString &guid) { m_registration.activatorGuid = guid; }

    QCoro::Task<> init();
    QCoro::Task<> requestPermissions();
    QCoro::Task<> showNotification(int id, QString title, QString body);

    bool isInitialized() const { return m_initialized; }

private:
    std::unique_ptr<DesktopNotifier> m_notifier;
    NotificationRegistration m_registration;
    bool m_initialized = false;
};

} // namespace qmc
