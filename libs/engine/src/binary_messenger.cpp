#include "engine/binary_messenger.h"

#include <QMetaObject>

#include <memory>

namespace engine {

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent)
{ }

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool BinaryMessenger::hasMessageHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message, BinaryReply onReply)
{
    // Queued so that a sender never re-enters itself through a handler that answers at once.
    QMetaObject::invokeMethod(
        this, [this, channel, message, onReply = std::move(onReply)] { deliver(channel, message, onReply); },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const QString &channel, const QByteArray &message, const BinaryReply &onReply)
{
    auto answered = std::make_shared<bool>(false);
    BinaryReply replyOnce = [answered, onReply](const QByteArray &reply) {
        if (*answered)
            return;
        *answered = true;
        if (onReply)
            onReply(reply);
    };
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.cend()) {
        replyOnce({});
        return;
    }
    // A copy, so that a handler may replace or remove itself while it runs.
    const BinaryMessageHandler current = handler.value();
    current(message, replyOnce);
}

} // namespace engine
