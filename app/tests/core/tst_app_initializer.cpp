/*
 * Drives AppInitializer through its start-up sequence with a recording StartupServices, whose five
 * steps append their names to a shared StepLog and can be made to throw, wait or report no push
 * platform. Each test builds the initializer with start(), which hands it the ProviderContainer
 * made in init(). It then polls with QTRY_ macros until isInitialized() or errorText() settles,
 * and compares the recorded step order and the current page's object name. cleanup() deletes the
 * initializer before the container and then resets Backend, so each test begins with cleared
 * QSettings and no leftover backend. One test uses the real DesktopStartupServices configured
 * through environment variables, and the last checks SplashScreen's animation curves directly.
 */
#include "core/app/app_initializer.h"
#include "core/app/desktop_startup_services.h"
#include "core/app/initialization_failure_page.h"
#include "core/app/my_app.h"
#include "core/app/startup_services.h"
#include "core/backend/backend.h"
#include "core/common/screens/splash_screen.h"
#include "core/state/provider_container.h"
#include "core/theme/theme_applier.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace qmc;

namespace {

// Records the order of the steps; a step named in `failing` throws "<step> failed".
struct StepLog
{
    // Appended in call order by step(); tests compare it with allSteps or a prefix of it.
    QStringList steps;
    QSet<QString> failing;
    // Returned by initializePushPlatform once its step has run without throwing; false exercises
    // the path where the push service step is skipped.
    bool pushPlatformReady = true;
    // Only the backend step sleeps, and only when this is positive, which keeps the initializer on
    // the splash page for a measurable time.
    int backendDelayMs = 0;
};

// Routes every StartupServices step through the one step() coroutine, so the log shows exactly the
// sequence AppInitializer calls.
class RecordingStartupServices final : public StartupServices
{
public:
    // The log is shared by shared_ptr, so the test can read and change it while the initializer
    // owns this object.
    explicit RecordingStartupServices(std::shared_ptr<StepLog> log) : m_log(std::move(log)) { }

    QCoro::Task<bool> initializePushPlatform() override
    {
        // The step is awaited first, so a throw from it propagates before any readiness value is
        // returned.
        co_await step(m_log, QStringLiteral("push platform"));
        co_return m_log->pushPlatformReady;
    }
    QCoro::Task<> initializeBackend() override { return step(m_log, QStringLiteral("backend")); }
    QCoro::Task<> initializeNotifications() override { return step(m_log, QStringLiteral("notifications")); }
    QCoro::Task<> requestNotificationPermissions() override { return step(m_log, QStringLiteral("permissions")); }
    QCoro::Task<> initializePushNotifications() override { return step(m_log, QStringLiteral("push service")); }

private:
    // Takes the log and the name by value, so the coroutine frame holds its own copies across the
    // sleep. The name is recorded before any wait or throw, so a failing step still appears in the
    // log.
    static QCoro::Task<> step(std::shared_ptr<StepLog> log, QString name)
    {
        log->steps.append(name);
        if (name == QLatin1String("backend") && log->backendDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(log->backendDelayMs));
        // The throw comes after the sleep, so a delayed backend failure surfaces only once
        // backendDelayMs has passed.
        if (log->failing.contains(name))
            throw std::runtime_error((name + QStringLiteral(" failed")).toStdString());
    }

    std::shared_ptr<StepLog> m_log;
};

// The full expected order; mid(0, n) gives the prefix that runs before a step ends start-up or
// before the push service is skipped.
const QStringList allSteps {"push platform", "backend", "notifications", "permissions", "push service"};

} // namespace

class TestAppInitializer : public QObject
{
    Q_OBJECT

private:
    // Keeps the initializer in a QPointer, so cleanup() finds it null when a test has already
    // deleted it.
    AppInitializer *start(std::shared_ptr<StepLog> log)
    {
        // The container is passed by reference and must outlive the initializer; cleanup() deletes
        // them in that order.
        m_initializer = new AppInitializer(*m_container, std::make_unique<RecordingStartupServices>(log));
        m_initializer->resize(800, 600);
        return m_initializer;
    }

    // Pages are told apart by objectName: splashScreen, myApp or initializationFailurePage.
    static QString pageName(const AppInitializer *initializer) { return initializer->currentPage()->objectName(); }

    std::unique_ptr<ProviderContainer> m_container;
    QPointer<AppInitializer> m_initializer;

private slots:
    void initTestCase()
    {
        // Moves standard writable locations into test folders; the names below pick the default
        // QSettings() scope used by init() and the theme test.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("qmc-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_app_initializer"));
    }

    void init()
    {
        // Drops values such as theme_mode left over from a previous test.
        QSettings().clear();
        m_container = std::make_unique<ProviderContainer>();
    }

    void cleanup()
    {
        // data() is null when the test already deleted the initializer, and deleting null does
        // nothing.
        delete m_initializer.data();
        m_container.reset();
        // Backend is reset through a static call, so its state outlives each initializer;
        // resetting here keeps one test's backend out of the next.
        Backend::reset();
    }

    void splashIsShownFirstThenTheApp()
    {
        auto log = std::make_shared<StepLog>();
        AppInitializer *initializer = start(log);
        // Nothing has run yet: the splash page is the first frame in every case.
        QCOMPARE(pageName(initializer), QStringLiteral("splashScreen"));
        // Checked right after construction, before the event loop has run, so the steps must start
        // asynchronously.
        QVERIFY(log->steps.isEmpty());
        QTRY_VERIFY(initializer->isInitialized());
        QCOMPARE(log->steps, allSteps);
        QCOMPARE(pageName(initializer), QStringLiteral("myApp"));
        // The splash screen is destroyed, not merely hidden, once the app page is shown.
        QVERIFY(!initializer->findChild<SplashScreen *>());
    }

    void stepOutcomes_data()
    {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("pushPlatformReady");
        QTest::addColumn<QStringList>("expectedSteps");
        QTest::addColumn<QString>("expectedError"); // empty: the app starts
        QTest::addColumn<QString>("expectedLog");

        // A throwing push platform step is swallowed with no log line; only the push service step
        // is skipped and the app still starts.
        QTest::newRow("push platform fails silently, push service skipped")
            << QStringList {"push platform"} << true << allSteps.mid(0, 4) << QString() << QString();
        QTest::newRow("push platform without app skips push service")
            << QStringList {} << false << allSteps.mid(0, 4) << QString() << QString();
        // Permission and push service failures are logged and absorbed; every step runs and the
        // app starts.
        QTest::newRow("permission failure is logged")
            << QStringList {"permissions"} << true << allSteps << QString()
            << "Error requesting notification permissions: permissions failed";
        QTest::newRow("push service failure is logged")
            << QStringList {"push service"} << true << allSteps << QString()
            << "Warning: Push notification service failed to initialize: push service failed";
        // Backend and notification failures are not absorbed. Later steps never run, and the error
        // text is the exception's what() string.
        QTest::newRow("backend failure ends start-up")
            << QStringList {"backend"} << true << allSteps.mid(0, 2) << "backend failed" << QString();
        QTest::newRow("unabsorbed notification failure ends start-up")
            << QStringList {"notifications"} << true << allSteps.mid(0, 3) << "notifications failed" << QString();
    }

    void stepOutcomes()
    {
        QFETCH(QStringList, failing);
        QFETCH(bool, pushPlatformReady);
        QFETCH(QStringList, expectedSteps);
        QFETCH(QString, expectedError);
        QFETCH(QString, expectedLog);

        auto log = std::make_shared<StepLog>();
        log->failing = QSet<QString>(failing.begin(), failing.end());
        log->pushPlatformReady = pushPlatformReady;
        // ignoreMessage must be set before start(), because the message arrives while the steps
        // run. The level is taken from the text: a Warning prefix means QtWarningMsg, otherwise
        // QtInfoMsg.
        if (!expectedLog.isEmpty())
            QTest::ignoreMessage(expectedLog.startsWith("Warning") ? QtWarningMsg : QtInfoMsg, qPrintable(expectedLog));
        AppInitializer *initializer = start(log);
        // Waits for either outcome, so success rows and failure rows share one polling condition.
        QTRY_VERIFY(initializer->isInitialized() || initializer->errorText().has_value());
        QCOMPARE(log->steps, expectedSteps);
        if (expectedError.isEmpty()) {
            QCOMPARE(pageName(initializer), QStringLiteral("myApp"));
        } else {
            QCOMPARE(initializer->errorText(), std::optional<QString>(expectedError));
            QCOMPARE(pageName(initializer), QStringLiteral("initializationFailurePage"));
        }
    }

    void retryRunsEveryStepAgain()
    {
        auto log = std::make_shared<StepLog>();
        log->failing = {QStringLiteral("backend")};
        AppInitializer *initializer = start(log);
        QTRY_COMPARE(pageName(initializer), QStringLiteral("initializationFailurePage"));

        auto *page = initializer->findChild<InitializationFailurePage *>();
        const QList<QLabel *> labels = page->findChildren<QLabel *>();
        const bool hasHeading = std::any_of(labels.begin(), labels.end(),
            [](const QLabel *label) { return label->text() == QLatin1String("Failed to initialize app"); });
        QVERIFY(hasHeading);
        // The page shows the exception's message unchanged.
        QCOMPARE(page->errorText(), QStringLiteral("backend failed"));
        auto *retry = page->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Retry"));

        // Clearing the failure before the click lets the retry succeed. The 50 ms backend delay
        // keeps it on the splash page long enough to check.
        log->steps.clear();
        log->failing.clear();
        log->backendDelayMs = 50;
        retry->click();
        // The error is cleared at once: the splash page is back while the steps run again.
        QVERIFY(!initializer->errorText());
        QCOMPARE(pageName(initializer), QStringLiteral("splashScreen"));
        QTRY_VERIFY(initializer->isInitialized());
        // Every step runs again, including push platform, not only the backend step that failed.
        QCOMPARE(log->steps, allSteps);
    }

    void stateIsNotTouchedAfterThePageIsGone()
    {
        auto log = std::make_shared<StepLog>();
        log->backendDelayMs = 50;
        log->failing = {QStringLiteral("backend")};
        start(log);
        // Two entries mean the backend step has started and is now sleeping.
        QTRY_COMPARE(log->steps.size(), 2);
        // The initializer is deleted mid-sleep. After waiting well past the 50 ms delay, the log
        // must still hold two steps, so the abandoned run neither reaches notifications nor
        // touches the deleted widget.
        delete m_initializer.data();
        QTest::qWait(150);
        QCOMPARE(log->steps.size(), 2);
    }

    // The real desktop steps with an unusable configuration.
    void missingOrInvalidBackendSettingsShowTheFailurePage_data()
    {
        QTest::addColumn<QByteArray>("backendUrl");
        QTest::addColumn<QByteArray>("anonKey");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("empty backend URL") << QByteArray("") << QByteArray("x.y.z") << "No backend URL is configured";
        QTest::newRow("empty key") << QByteArray("http://127.0.0.1:9") << QByteArray("") << "No anonymous key";
        // This row passes both emptiness checks, so the error comes from a thrown exception and is
        // reported with an "Exception: " prefix.
        QTest::newRow("URL that is no http address")
            << QByteArray("ftp://example.org") << QByteArray("a.b.c") << "Exception: ";
    }

    void missingOrInvalidBackendSettingsShowTheFailurePage()
    {
        QFETCH(QByteArray, backendUrl);
        QFETCH(QByteArray, anonKey);
        QFETCH(QString, errorPart);
        qputenv("QMC_SETTINGS_FILE", "");
        qputenv("QMC_BACKEND_URL", backendUrl);
        qputenv("QMC_ANON_KEY", anonKey);
        // Uses the real desktop services, so the configuration comes from the variables set just
        // above.
        m_initializer = new AppInitializer(*m_container, std::make_unique<DesktopStartupServices>());
        QTRY_VERIFY(m_initializer->errorText().has_value());
        // QVERIFY2 prints the full error text when the expected part is missing.
        QVERIFY2(m_initializer->errorText()->contains(errorPart), qPrintable(*m_initializer->errorText()));
        QCOMPARE(pageName(m_initializer), QStringLiteral("initializationFailurePage"));
        qunsetenv("QMC_BACKEND_URL");
        qunsetenv("QMC_ANON_KEY");
    }

    void storedDarkThemeAppliesOnTheSplashPage()
    {
        // Stored before start(), so it is present when the initializer shows its first page.
        QSettings().setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        auto log = std::make_shared<StepLog>();
        // The 2000 ms backend delay holds the splash page while the theme is checked.
        log->backendDelayMs = 2000;
        AppInitializer *initializer = start(log);
        QTRY_VERIFY(ThemeApplier::instance().isDark());
        QCOMPARE(pageName(initializer), QStringLiteral("splashScreen"));
    }

    void splashLogoGrowsAndFadesIn()
    {
        // logoScaleAt and logoOpacityAt are static functions of animation progress from 0 to 1;
        // scale runs from half to full size.
        QCOMPARE(SplashScreen::logoScaleAt(0.0), 0.5);
        QCOMPARE(SplashScreen::logoScaleAt(1.0), 1.0);
        QCOMPARE(SplashScreen::logoOpacityAt(0.0), 0.0);
        // Fully visible from half-way on.
        QCOMPARE(SplashScreen::logoOpacityAt(0.5), 1.0);
        // At a quarter of the way the opacity is below half, so the fade over the first half is
        // not linear.
        QVERIFY(SplashScreen::logoOpacityAt(0.25) < 0.5);
    }
};

// QTEST_MAIN creates a full application object, which the widgets need.
QTEST_MAIN(TestAppInitializer)
#include "tst_app_initializer.moc"
