/*
 * Implements desktop notifications over the freedesktop Notifications D-Bus interface.
 * initialize() must succeed before show(): it checks the bus and the server, stores the
 * registration and the tap callback, and subscribes to ActionInvoked. show() sends Notify and
 * records the server's notification id for each caller id; both replacement and tap matching
 * depend on that record.
 */
#include "core/services/freedesktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

#include <stdexcept>

namespace qmc {

namespace {

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(
        FreedesktopNotifier::service, FreedesktopNotifier::path, FreedesktopNotifier::interface, method);
}

[[noreturn]] void throwDBusError(const QString &what, const QDBusMessage &reply)
{
    throw std::runtime_error(
        QStringLiteral("%1: %2 (%3)").arg(what, reply.errorMessage(), reply.errorName()).toStdString());
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{ }

FreedesktopNotifier::~FreedesktopNotifier() = default;

QCoro::Task<> FreedesktopNotifier::initialize(NotificationRegistration registration, TapCallback onTap)
{
    if (!m_bus.isConnected())
        throw std::runtime_error(
            QStringLiteral("no D-Bus session bus: %1").arg(m_bus.lastError().message()).toStdString());
    // Asking the server who it is proves that one is running before anything is shown.
    const QDBusMessage reply = co_await m_bus.asyncCall(notificationsCall(QStringLiteral("GetServerInformation")));
    if (reply.type() == QDBusMessage::ErrorMessage)
        throwDBusError(QStringLiteral("no notification server"), reply);
    m_registration = std::move(registration);
    m_onTap = std::move(onTap);
    // ActionInvoked is a broadcast signal for the notifications of every program, so
    // onActionInvoked filters it by the recorded ids.
    m_bus.connect(
        service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_initialized = true;
}

QCoro::Task<> FreedesktopNotifier::requestPermission()
{
    // The freedesktop protocol has no permission: a running server shows what it is sent.
    co_return;
}

QCoro::Task<> FreedesktopNotifier::show(int id, QString title, QString body)
{
    if (!m_initialized)
        throw std::runtime_error("the notification client is not initialized");
    // Notify takes app name, replaces_id, icon, summary, body, actions, hints and timeout. A
    // replaces_id of 0 asks for a new notification, and -1 leaves the timeout to the server.
    // Example: the first show(7) sends 0, the server answers 42 and 7 maps to 42; the next show(7)
    // sends 42 and replaces that notification.
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    // "default" is the action of clicking the notification itself.
    call << m_registration.appName << m_serverIds.value(id, 0u) << QString() << title << body
         << QStringList {QStringLiteral("default"), QString()} << QVariantMap() << qint32(-1);
    const QDBusMessage reply = co_await m_bus.asyncCall(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throwDBusError(QStringLiteral("the notification server refused"), reply);
    if (!reply.arguments().isEmpty())
        m_serverIds.insert(id, reply.arguments().constFirst().toUInt());
}

void FreedesktopNotifier::onActionInvoked(uint serverId, const QString &actionKey)
{
    Q_UNUSED(actionKey);
    bool ours = false;
    // Tapping any notification this object recorded calls the callback with an empty payload,
    // whatever action key arrived.
    for (const uint known : std::as_const(m_serverIds))
        ours = ours || known == serverId;
    if (ours && m_onTap)
        m_onTap(QString());
}

} // namespace qmc
