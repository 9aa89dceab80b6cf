/*
 * Tests the security channel end to end over a real messenger with the Linux platform. Each test
 * gets a fresh platform and a handler installed in init, then calls methods through a channel of
 * the same name. It checks the replies, the recorded exclusion flag and how often the platform
 * logs its notice.
 */
#include "platform/linux/linux_platform_integration.h"
#include "security_channel_handler.h"

#include <engine/binary_messenger.h>
#include <engine/method_channel.h>

#include <QTest>

using engine::MethodResult;
using qmc::host::LinuxPlatformIntegration;
using qmc::host::SecurityChannelHandler;

class TestSecurityChannelHandler : public QObject
{
    Q_OBJECT

private:
    MethodResult call(const QString &method)
    {
        std::optional<MethodResult> result;
        engine::MethodChannel(SecurityChannelHandler::channelName, &m_messenger)
            .invokeMethod(method, {}, [&](const MethodResult &reply) { result = reply; });
        // Waits up to two seconds while processing events; a missing reply aborts the whole run
        // rather than failing one test.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 2000))
            qFatal("no reply");
        return *result;
    }

    // qInstallMessageHandler needs a plain function, so the count lives in a static.
    static void countInfoLines(QtMsgType type, const QMessageLogContext &, const QString &)
    {
        if (type == QtInfoMsg)
            ++s_infoLines;
    }

    engine::BinaryMessenger m_messenger;
    LinuxPlatformIntegration m_platform;
    static inline int s_infoLines = 0;

private slots:
    void init()
    {
        // Assigning a fresh object resets both the exclusion flag and the once-only notice between
        // tests.
        m_platform = LinuxPlatformIntegration();
        SecurityChannelHandler::install(&m_messenger, &m_platform);
    }

    void enableEnableDisableLeavesTheWindowCapturable()
    {
        s_infoLines = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countInfoLines);
        QCOMPARE(call("enableScreenshotRestriction"), MethodResult::success());
        QVERIFY(m_platform.captureExcluded());
        QCOMPARE(call("enableScreenshotRestriction"), MethodResult::success());
        QCOMPARE(call("disableScreenshotRestriction"), MethodResult::success());
        QVERIFY(!m_platform.captureExcluded());
        // The previous handler is restored before comparing, because a failing QCOMPARE returns
        // early and would leave the counter installed.
        qInstallMessageHandler(previous);
        // The platform's limitation is reported once, not per call.
        QCOMPARE(s_infoLines, 1);
    }

    void otherMethodsAreNotImplementedAndChangeNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("unknown") << QStringLiteral("takeScreenshot");
        QTest::newRow("different case") << QStringLiteral("EnableScreenshotRestriction");
        QTest::newRow("trailing space") << QStringLiteral("disableScreenshotRestriction ");
        QTest::newRow("prefix") << QStringLiteral("disableScreenshot");
        QTest::newRow("empty") << QString();
    }

    void otherMethodsAreNotImplementedAndChangeNothing()
    {
        QFETCH(QString, method);
        // Exclusion is switched on first, so an unknown name that changed anything would show up
        // as a cleared flag.
        QCOMPARE(call("enableScreenshotRestriction"), MethodResult::success());
        QVERIFY(call(method).isNotImplemented());
        QVERIFY(m_platform.captureExcluded());
    }
};

QTEST_GUILESS_MAIN(TestSecurityChannelHandler)
#include "tst_security_channel_handler.moc"
