#pragma once

#include "core/services/desktop_notifier.h"

#include <QObject>

class QSystemTrayIcon;

namespace qmc {

// Desktop notifications as balloon/toast messages of a system tray icon: what Windows shows
// for a desktop program without a packaged identity. The tray icon appears once initialized.
class TrayNotifier : public QObject, public DesktopNotifier
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayNotifier)

public:
    explicit TrayNotifier(QObject *parent = nullptr);
    ~TrayNotifier() override;

    QCoro::Task<> initialize(NotificationRegistration registration, TapCallback onTap) override;
    QCoro::Task<> requestPermission() override;
    QCoro::Task<> show(int id, QString title, QString body) override;

private:
    QSystemTrayIcon *m_tray = nullptr;
    TapCallback m_onTap;
};

} // namespace qmc
