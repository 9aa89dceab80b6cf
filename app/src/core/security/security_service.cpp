/*
 * Sends the two screenshot-restriction methods over the security channel to the messenger set by
 * attach(), and turns each reply into a log line or an exception.
 */
#include "core/security/security_service.h"

#include "core/security/missing_plugin_exception.h"

#include <engine/binary_messenger.h>
#include <engine/method_channel.h>

#include <QDebug>
#include <QPointer>

namespace qmc {

namespace {

QPointer<engine::BinaryMessenger> &attachedMessenger()
{
    // A QPointer becomes null when the messenger is destroyed, so later calls see no messenger
    // instead of a dangling one.
    static QPointer<engine::BinaryMessenger> messenger;
    return messenger;
}

} // namespace

void SecurityService::attach(engine::BinaryMessenger *messenger)
{
    attachedMessenger() = messenger;
}

QCoro::Task<> SecurityService::enableScreenshotRestriction()
{
    return invoke(
        QStringLiteral("enableScreenshotRestriction"), QStringLiteral("Error enabling screenshot restriction: "));
}

QCoro::Task<> SecurityService::disableScreenshotRestriction()
{
    return invoke(
        QStringLiteral("disableScreenshotRestriction"), QStringLiteral("Error disabling screenshot restriction: "));
}

// The parameters are taken by value so that the coroutine frame owns them across the co_await.
QCoro::Task<> SecurityService::invoke(QString method, QString failurePrefix)
{
    const engine::MethodResult result = co_await engine::MethodChannel(channelName, attachedMessenger()).call(method);
    if (result.isError()) {
        qDebug().noquote() << failurePrefix + result.message;
        co_return;
    }
    if (result.isNotImplemented())
        throw MissingPluginException(method, channelName);
}

} // namespace qmc
