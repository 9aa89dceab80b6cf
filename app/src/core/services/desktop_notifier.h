#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace qmc {

// How the app introduces itself to the system's notification centre.
struct NotificationRegistration
{
    QString appName = QStringLiteral("QMC Exam App");
    QString appUserModelId = QStringLiteral("com.qmc.exam_app");
    QString activatorGuid;
};

// One platform's desktop notifications, as NotificationService uses them. Every method may
// throw; the service decides which failures reach its callers.
class DesktopNotifier
{
public:
    using TapCallback = std::function<void(const QString &payload)>;

    virtual ~DesktopNotifier() = default;

    virtual QCoro::Task<> initialize(NotificationRegistration registration, TapCallback onTap) = 0;
    virtual QCoro::Task<> requestPermission() = 0;
    virtual QCoro::Task<> show(int id, QString title, QString body) = 0;
};

} // namespace qmc
