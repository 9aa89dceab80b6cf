/*
 * Turns method calls into messenger traffic and back. invokeMethod() encodes the call, sends it
 * and decodes the reply envelope into a MethodResult. call() runs the same path inside an awaiter
 * that suspends the coroutine until the result callback runs. setMethodCallHandler() installs a
 * messenger handler that decodes each incoming call and passes it on with a MethodReply bound to
 * the messenger's reply.
 */
#include "engine/method_channel.h"

#include "engine/standard_message_codec.h"
#include "engine/standard_method_codec.h"

#include <coroutine>
#include <memory>

namespace engine {

namespace {

// Suspends until the reply of one method call arrives. The messenger never answers inside
// send(), so the coroutine is always resumed from the event loop, after suspension.
class MethodCallAwaiter
{
public:
    MethodCallAwaiter(MethodChannel channel, QString method, QVariant arguments)
        : m_channel(std::move(channel)), m_method(std::move(method)), m_arguments(std::move(arguments))
    { }

    // Never ready, because the result only exists once the reply arrives.
    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        // The result sits behind a shared pointer copied into the callback. The callback stores
        // the reply before resuming the coroutine, which reads it in await_resume().
        m_channel.invokeMethod(m_method, m_arguments, [result = m_result, handle](const MethodResult &reply) {
            *result = reply;
            handle.resume();
        });
    }

    MethodResult await_resume() const { return *m_result; }

private:
    MethodChannel m_channel;
    QString m_method;
    QVariant m_arguments;
    std::shared_ptr<MethodResult> m_result = std::make_shared<MethodResult>();
};

} // namespace

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger) : m_name(std::move(name)), m_messenger(messenger)
{ }

void MethodChannel::invokeMethod(
    const QString &method, const QVariant &arguments, std::function<void(const MethodResult &)> onResult) const
{
    QByteArray message;
    // An argument the codec cannot encode is reported to onResult straight away, and nothing is
    // sent.
    try {
        message = StandardMethodCodec::encodeMethodCall({method, arguments});
    } catch (const CodecError &error) {
        if (onResult)
            onResult(MethodResult::error(QStringLiteral("codec-error"), QString::fromUtf8(error.what())));
        return;
    }
    // If the messenger has been destroyed the QPointer is null and the caller gets not
    // implemented.
    if (!m_messenger) {
        if (onResult)
            onResult(MethodResult::notImplemented());
        return;
    }
    // An empty reply decodes to not implemented; malformed bytes become a codec-error result
    // instead of a thrown CodecError.
    m_messenger->send(m_name, message, [onResult = std::move(onResult)](const QByteArray &reply) {
        if (!onResult)
            return;
        try {
            onResult(StandardMethodCodec::decodeEnvelope(reply));
        } catch (const CodecError &error) {
            onResult(MethodResult::error(QStringLiteral("codec-error"), QString::fromUtf8(error.what())));
        }
    });
}

QCoro::Task<MethodResult> MethodChannel::call(QString method, QVariant arguments) const
{
    // Copied before the first suspension: the handle this was called on may be a temporary.
    MethodCallAwaiter awaiter(*this, std::move(method), std::move(arguments));
    co_return co_await awaiter;
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!m_messenger)
        return;
    // An empty handler removes the channel's handler, so later calls get empty replies, which the
    // caller reads as not implemented.
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray &message, const BinaryReply &reply) {
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const CodecError &error) {
                MethodReply(reply).error(QStringLiteral("codec-error"), QString::fromUtf8(error.what()));
                return;
            }
            handler(call, MethodReply(reply));
        });
}

} // namespace engine
