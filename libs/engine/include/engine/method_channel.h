#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/method_call.h"
#include "engine/method_reply.h"
#include "engine/method_result.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

namespace engine {

using MethodCallHandler = std::function<void(const MethodCall &call, const MethodReply &reply)>;

// A named channel of method calls encoded with the standard method codec.
//
// The calling side uses invokeMethod() (callback) or call() (awaitable) and receives a
// MethodResult: success with an optional value, an error with code, message and details, or not
// implemented when the other side has no handler or does not know the method. A reply that
// cannot be decoded becomes an error with the code "codec-error".
//
// The answering side installs a MethodCallHandler; a call whose bytes cannot be decoded is
// answered with an error "codec-error" without reaching the handler.
//
// The channel object is a light handle: copies talk on the same channel, and a handler stays
// installed on the messenger after the handle is gone until it is replaced or removed.
class QMC_ENGINE_EXPORT MethodChannel
{
public:
    MethodChannel(QString name, BinaryMessenger *messenger);

    const QString &name() const { return m_name; }

    void invokeMethod(
        const QString &method, const QVariant &arguments, std::function<void(const MethodResult &)> onResult) const;
    QCoro::Task<MethodResult> call(QString method, QVariant arguments = {}) const;

    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
};

} // namespace engine
