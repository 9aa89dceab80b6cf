// The app side of the capture-protection channel against a stand-in for the host's handler.
#include "core/security/missing_plugin_exception.h"
#include "core/security/screenshot_restriction_wrapper.h"
#include "core/security/security_service.h"

#include <engine/binary_messenger.h>
#include <engine/method_channel.h>

#include <QLabel>
#include <QTest>

using namespace qmc;

class TestSecurityService : public QObject
{
    Q_OBJECT

private:
    // Answers like the host; `errorReply` makes it answer with a platform error instead.
    void serve(bool errorReply = false)
    {
        // Registers the handler on the shared messenger under SecurityService's channel name. Each
        // method name is recorded before the reply.
        engine::MethodChannel(SecurityService::channelName, m_messenger.get())
            .setMethodCallHandler([this, errorReply](const engine::MethodCall &call, const engine::MethodReply &reply) {
                m_calls.append(call.method);
                if (errorReply)
                    reply.error(QStringLiteral("UNAVAILABLE"), QStringLiteral("no compositor"));
                else
                    reply.success();
            });
    }

    // Calls makeTask() and waits up to 2 seconds on the event loop for the wrapper coroutine to
    // finish.
    template<class F>
    static void awaitTask(F makeTask)
    {
        bool done = false;
        [](QCoro::Task<> task, bool *flag) -> QCoro::Task<> {
            co_await std::move(task);
            *flag = true;
        }(makeTask(), &done);
        if (!QTest::qWaitFor([&] { return done; }, 2000))
            qFatal("task did not finish");
    }

    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    QStringList m_calls;

private slots:
    void init()
    {
        m_messenger = std::make_unique<engine::BinaryMessenger>();
        m_calls.clear();
        // A new messenger for each test, so earlier handlers and replies cannot carry over.
        SecurityService::attach(m_messenger.get());
    }

    void wrapperEnablesOnCreationAndDisablesOnDestruction()
    {
        serve();
        auto *dashboard = new ScreenshotRestrictionWrapper(new QLabel(QStringLiteral("dashboard")));
        auto *exam = new ScreenshotRestrictionWrapper(new QLabel(QStringLiteral("exam")));
        QCOMPARE(exam->child()->property("text").toString(), QStringLiteral("exam"));
        // Creating a wrapper sends enable and deleting it sends disable, so two wrappers and one
        // deletion give enable, enable, disable.
        delete exam;
        QTRY_COMPARE(m_calls,
            (QStringList {
                "enableScreenshotRestriction", "enableScreenshotRestriction", "disableScreenshotRestriction"}));
        delete dashboard;
        // The fourth call is the disable sent when the dashboard wrapper is deleted.
        QTRY_COMPARE(m_calls.size(), 4);
    }

    void platformErrorsAreLoggedAndAbsorbed()
    {
        serve(true);
        // The platform error's message is logged at debug level, and the task completes without
        // throwing.
        QTest::ignoreMessage(QtDebugMsg, "Error enabling screenshot restriction: no compositor");
        awaitTask([] { return SecurityService::enableScreenshotRestriction(); });
        QTest::ignoreMessage(QtDebugMsg, "Error disabling screenshot restriction: no compositor");
        awaitTask([] { return SecurityService::disableScreenshotRestriction(); });
        QCOMPARE(m_calls.size(), 2);
    }

    // serve() is not called, so the channel has no handler and the call ends in
    // MissingPluginException.
    void withoutAHostTheCallFails()
    {
        bool threw = false;
        awaitTask([&threw]() -> QCoro::Task<> {
            return [](bool *flag) -> QCoro::Task<> {
                try {
                    co_await SecurityService::enableScreenshotRestriction();
                } catch (const MissingPluginException &error) {
                    *flag = QString::fromUtf8(error.what()).contains("enableScreenshotRestriction");
                }
            }(&threw);
        });
        // Set only when the exception's text names the method.
        QVERIFY(threw);
    }
};

// QTEST_MAIN is used because the wrappers hold QLabel widgets.
QTEST_MAIN(TestSecurityService)
#include "tst_security_service.moc"
