// NotificationService on the freedesktop notifier, against a stand-in notification server on a
// private session bus started for this test.
#include "core/services/freedesktop_notifier.h"
#include "core/services/notification_service.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include <qcoro/qcorotask.h>

using qmc::FreedesktopNotifier;
using qmc::NotificationService;

namespace {

// One Notify call as the server received it.
struct ShownNotification
{
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
};

} // namespace

// What a desktop's notification daemon does, reduced to what the app uses.
class StandInNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Appended by Notify in call order; init() clears it before each test.
    QList<ShownNotification> shown;
    // When true, Notify sends a D-Bus error reply instead of recording anything.
    bool refuse = false;

public slots:
    // The non-const reference parameters become extra reply arguments after the returned name.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

    // The unnamed parameters are the icon, actions, hints and timeout of the Notify call, all
    // ignored here.
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
        const QStringList &, const QVariantMap &, int)
    {
        if (refuse) {
            // Once sendErrorReply from QDBusContext is used, the caller receives the error, and
            // the 0 returned below is not sent.
            sendErrorReply(QStringLiteral("org.example.Refused"), QStringLiteral("no thanks"));
            return 0;
        }
        shown.append({appName, replacesId, summary, body});
        // A new notification gets 100 plus the count after appending, so the first is 101. A
        // replacing call gets back the id it named.
        return replacesId != 0 ? replacesId : uint(100 + shown.size());
    }
};

class TestNotificationService : public QObject
{
    Q_OBJECT

private:
    // Runs a coroutine to completion by spinning the event loop for up to 5 seconds. The wrapper
    // coroutine sets the flag only after the inner task finishes.
    template<class T>
    static void run(QCoro::Task<T> task)
    {
        bool done = false;
        auto wrapper = [](QCoro::Task<T> inner, bool *flag) -> QCoro::Task<> {
            co_await std::move(inner);
            *flag = true;
        }(std::move(task), &done);
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            qFatal("task did not finish");
    }

    std::unique_ptr<NotificationService> makeService()
    {
        // Every service connects under the connection name "client", so they share one connection
        // to the private bus.
        auto notifier = std::make_unique<FreedesktopNotifier>(QDBusConnection::connectToBus(m_address, "client"));
        return std::make_unique<NotificationService>(std::move(notifier));
    }

    QProcess m_daemon;
    QString m_address;
    StandInNotificationServer m_server;

private slots:
    void initTestCase()
    {
        // Starts a private bus daemon; --print-address writes its address as the first output
        // line.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY(m_daemon.canReadLine());
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QDBusConnection standIn = QDBusConnection::connectToBus(m_address, QStringLiteral("standin"));
        QVERIFY(standIn.isConnected());
        // ExportAllSlots makes Notify and GetServerInformation callable at the notifier's object
        // path.
        QVERIFY(standIn.registerObject(FreedesktopNotifier::path, &m_server, QDBusConnection::ExportAllSlots));
        QVERIFY(standIn.registerService(FreedesktopNotifier::service));
    }

    void cleanupTestCase()
    {
        // Both connections are closed before the daemon is killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    void init()
    {
        m_server.shown.clear();
        m_server.refuse = false;
    }

    void showsAndReplacesNotifications()
    {
        auto service = makeService();
        QTest::ignoreMessage(QtInfoMsg, "Local notification client initialized");
        run(service->init());
        QVERIFY(service->isInitialized());
        run(service->requestPermissions());

        QTest::ignoreMessage(QtInfoMsg, "Notification shown for ID: 7");
        run(service->showNotification(7, QStringLiteral("New Exam"), QStringLiteral("Physics at 10:00")));
        QTest::ignoreMessage(QtInfoMsg, "Notification shown for ID: 8");
        run(service->showNotification(8, QStringLiteral("Other"), QString()));
        QTest::ignoreMessage(QtInfoMsg, "Notification shown for ID: 7");
        run(service->showNotification(7, QStringLiteral("New Exam"), QStringLiteral("moved to 11:00")));

        // Three Notify calls. The first returned 101 (100 plus one shown), which the service must
        // keep for id 7.
        QCOMPARE(m_server.shown.size(), 3);
        QCOMPARE(m_server.shown.at(0).appName, QStringLiteral("QMC Exam App"));
        QCOMPARE(m_server.shown.at(0).summary, QStringLiteral("New Exam"));
        QCOMPARE(m_server.shown.at(0).body, QStringLiteral("Physics at 10:00"));
        // The first notification for id 7 asks to replace nothing.
        QCOMPARE(m_server.shown.at(0).replacesId, 0u);
        // The same id again replaces the notification the server gave it.
        QCOMPARE(m_server.shown.at(2).replacesId, 101u);
    }

    void clickingANotificationIsLogged()
    {
        auto service = makeService();
        run(service->init());
        run(service->showNotification(1, QStringLiteral("T"), QStringLiteral("B")));
        QTest::ignoreMessage(QtInfoMsg, "Notification tapped: ");
        QDBusMessage signal = QDBusMessage::createSignal(
            FreedesktopNotifier::path, FreedesktopNotifier::interface, QStringLiteral("ActionInvoked"));
        // 101 is the server id of the first notification in this test, since init() cleared the
        // list. "default" is the action key for clicking the notification body.
        signal << 101u << QStringLiteral("default");
        // Sent on the server's connection, the same side that emits the signal for a real click.
        QVERIFY(QDBusConnection::connectToBus(m_address, QStringLiteral("standin")).send(signal));
        // A signal has no reply to await, so the wait gives the logged message time to arrive; an
        // unmatched ignoreMessage fails the test.
        QTest::qWait(200);
    }

    void failuresAreLoggedNotThrown()
    {
        auto service = makeService();
        QTest::ignoreMessage(QtWarningMsg, "Error showing notification: notifications are not initialized");
        // Called before init(), so the service logs a warning instead of throwing.
        run(service->showNotification(1, QStringLiteral("before init"), QString()));

        run(service->init());
        m_server.refuse = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error showing notification: .*no thanks"));
        run(service->showNotification(2, QStringLiteral("refused"), QString()));
    }

    void initWithoutAServerLogsAndContinues()
    {
        // A connection made from a name that was never connected is not connected, so init()
        // fails.
        auto notifier = std::make_unique<FreedesktopNotifier>(QDBusConnection(QStringLiteral("not connected")));
        NotificationService service(std::move(notifier));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to initialize local notifications: "));
        run(service.init());
        QVERIFY(!service.isInitialized());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error showing notification: "));
        // Showing after a failed init() logs a warning and returns normally.
        run(service.showNotification(3, QStringLiteral("T"), QStringLiteral("B")));
    }
};

QTEST_GUILESS_MAIN(TestNotificationService)
#include "tst_notification_service.moc"
