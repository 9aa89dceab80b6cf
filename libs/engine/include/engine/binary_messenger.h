#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace engine {

// Answers one message. Call it at most once; an empty reply means "nobody handled this".
using BinaryReply = std::function<void(const QByteArray &reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray &message, const BinaryReply &reply)>;

// Carries binary messages between the app library and the host along named channels.
//
// Both sides live on the UI thread. A message is delivered on a later turn of the event loop,
// never inside send(), and messages on one messenger arrive in the order they were sent. The
// handler registered for the channel at delivery time receives it; without a handler the sender
// gets an empty reply. A handler may answer at once or later; the sender's callback runs when it
// does, and a second answer to the same message is ignored.
class QMC_ENGINE_EXPORT BinaryMessenger : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BinaryMessenger)

public:
    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    // Installs the handler of a channel, replacing any earlier one; an empty handler removes it.
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler);
    bool hasMessageHandler(const QString &channel) const;

    void send(const QString &channel, const QByteArray &message, BinaryReply onReply = {});

private:
    void deliver(const QString &channel, const QByteArray &message, const BinaryReply &onReply);

    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace engine
