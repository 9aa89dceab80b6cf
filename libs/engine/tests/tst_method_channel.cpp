/*
 * Tests MethodChannel and BinaryMessenger with only a core event loop. Results of every kind
 * survive the round trip through the codec, and a missing handler answers not implemented.
 * Messages are delivered later on the event loop in send order, with only the first reply counted.
 * Replies may be sent after the handler returns, malformed bytes turn into codec errors on either
 * side, and call() can be awaited from a coroutine.
 */
#include <engine/binary_messenger.h>
#include <engine/method_channel.h>

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using engine::BinaryMessenger;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodReply;
using engine::MethodResult;

namespace {

const QString channelName = QStringLiteral("test/channel");

// Runs the event loop until the callback has been answered.
MethodResult invokeAndWait(const MethodChannel &channel, const QString &method, const QVariant &arguments = {})
{
    std::optional<MethodResult> result;
    channel.invokeMethod(method, arguments, [&](const MethodResult &reply) { result = reply; });
    // Waits at most 2000 ms; qFatal then aborts the whole test binary instead of returning an
    // empty result.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 2000))
        qFatal("no reply to %s", qPrintable(method));
    return *result;
}

} // namespace

class TestMethodChannel : public QObject
{
    Q_OBJECT

private slots:
    void roundTripOfSuccessErrorAndNotImplemented()
    {
        BinaryMessenger messenger;
        MethodChannel channel(channelName, &messenger);
        QList<MethodCall> received;
        // received keeps every call so the test can count them and inspect the arguments
        // afterwards.
        channel.setMethodCallHandler([&](const MethodCall &call, const MethodReply &reply) {
            received.append(call);
            if (call.method == QLatin1String("echo"))
                reply.success(call.arguments);
            else if (call.method == QLatin1String("nothing"))
                reply.success();
            else if (call.method == QLatin1String("fail"))
                reply.error(QStringLiteral("E_FAIL"), QStringLiteral("it failed"), 42);
            else
                reply.notImplemented();
        });

        QCOMPARE(invokeAndWait(channel, "echo", QVariantMap {{"a", 1}}), MethodResult::success(QVariantMap {{"a", 1}}));
        // reply.success() with no value must equal MethodResult::success() after passing through
        // the codec.
        QCOMPARE(invokeAndWait(channel, "nothing"), MethodResult::success());
        QCOMPARE(invokeAndWait(channel, "fail"),
            MethodResult::error(QStringLiteral("E_FAIL"), QStringLiteral("it failed"), 42));
        QVERIFY(invokeAndWait(channel, "unknown").isNotImplemented());
        // The handler saw all four calls, including the one it answered as not implemented.
        QCOMPARE(received.size(), 4);
        QCOMPARE(received.at(0).arguments, QVariant(QVariantMap {{"a", 1}}));
    }

    void channelWithoutHandlerIsNotImplemented()
    {
        BinaryMessenger messenger;
        MethodChannel channel(channelName, &messenger);
        QVERIFY(invokeAndWait(channel, "anything").isNotImplemented());
        channel.setMethodCallHandler([](const MethodCall &, const MethodReply &reply) { reply.success(); });
        QVERIFY(invokeAndWait(channel, "anything").isSuccess());
        // An empty handler unregisters the channel from the messenger, after which calls fall back
        // to not implemented.
        channel.setMethodCallHandler({});
        QVERIFY(!messenger.hasMessageHandler(channelName));
        QVERIFY(invokeAndWait(channel, "anything").isNotImplemented());
    }

    void deliveryIsQueuedOrderedAndAnsweredOnce()
    {
        BinaryMessenger messenger;
        QList<QByteArray> handled;
        QList<QByteArray> replies;
        messenger.setMessageHandler(channelName, [&](const QByteArray &message, const engine::BinaryReply &reply) {
            handled.append(message);
            // The second reply must be ignored: each send expects exactly one answer, such as "1!"
            // for "1".
            reply(message + "!");
            reply("second answer");
        });
        for (const char *message : {"1", "2", "3"})
            messenger.send(channelName, message, [&](const QByteArray &reply) { replies.append(reply); });
        // Nothing has been handled right after send(), so delivery waits for the event loop.
        QVERIFY(handled.isEmpty());
        QTRY_COMPARE(replies, (QList<QByteArray> {"1!", "2!", "3!"}));
        QCOMPARE(handled, (QList<QByteArray> {"1", "2", "3"}));
    }

    void handlerMayAnswerLater()
    {
        BinaryMessenger messenger;
        MethodChannel channel(channelName, &messenger);
        std::optional<MethodReply> pending;
        // The handler keeps a copy of the reply object and returns without answering.
        channel.setMethodCallHandler([&](const MethodCall &, const MethodReply &reply) { pending = reply; });
        std::optional<MethodResult> result;
        channel.invokeMethod("slow", {}, [&](const MethodResult &reply) { result = reply; });
        QTRY_VERIFY(pending.has_value());
        QVERIFY(!result);
        pending->success(QStringLiteral("done"));
        // Answering through the stored reply delivers the result with no further event loop turn,
        // since no wait comes before this comparison.
        QCOMPARE(result, MethodResult::success(QStringLiteral("done")));
    }

    void malformedBytesBecomeCodecErrors()
    {
        BinaryMessenger messenger;
        bool handlerRan = false;
        // The temporary channel is destroyed after this statement, yet the sent bytes below still
        // get an error envelope back instead of the empty reply.
        MethodChannel(channelName, &messenger).setMethodCallHandler([&](const MethodCall &, const MethodReply &) {
            handlerRan = true;
        });
        QByteArray reply;
        bool answered = false;
        messenger.send(channelName, QByteArray("\x63", 1), [&](const QByteArray &bytes) {
            reply = bytes;
            answered = true;
        });
        QTRY_VERIFY(answered);
        QVERIFY(!handlerRan);
        // The reply begins with the error tag, and the handler never ran because decoding the call
        // failed first.
        QCOMPARE(reply.at(0), char(1));

        // Replaces the channel's handler with a raw one whose answer is not a valid envelope.
        messenger.setMessageHandler(channelName, [](const QByteArray &, const engine::BinaryReply &r) { r("\x07"); });
        const MethodResult garbled = invokeAndWait(MethodChannel(channelName, &messenger), "x");
        QVERIFY(garbled.isError());
        // The calling side turns the undecodable reply into an error result with code
        // "codec-error" rather than throwing.
        QCOMPARE(garbled.code, QStringLiteral("codec-error"));
    }

    void awaitableCallOnATemporaryHandle()
    {
        BinaryMessenger messenger;
        MethodChannel(channelName, &messenger)
            .setMethodCallHandler(
                [](const MethodCall &call, const MethodReply &reply) { reply.success(call.method.size()); });
        std::optional<MethodResult> result;
        auto run = [](BinaryMessenger *m, std::optional<MethodResult> *out) -> QCoro::Task<> {
            *out = co_await MethodChannel(channelName, m).call(QStringLiteral("four"));
        };
        // The task is kept in a variable for the rest of the test while the event loop runs until
        // the coroutine writes the result.
        auto task = run(&messenger, &result);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, MethodResult::success(4));
    }
};

QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
