// Work that start-up puts off until the first frame is on screen: AfterFirstPaint, the theme's
// held text styling, and the start-up steps of a shown AppInitializer.
#include "core/app/after_first_paint.h"
#include "core/app/app_initializer.h"
#include "core/app/startup_services.h"
#include "core/backend/backend.h"
#include "core/state/provider_container.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace qmc;

namespace {

// Counts the paints it receives on screen.
class PaintCounter : public QWidget
{
public:
    // Each paintEvent adds one, so tests can compare it against a snapshot to tell whether
    // deferred work ran before or after the window first painted.
    int paints = 0;

protected:
    // Draws nothing. It only counts, so that the count reflects every paint Qt delivers.
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Records how many times the window had been painted when the first step ran.
class PaintCheckingServices final : public StartupServices
{
public:
    // Both pointers are borrowed, so the window and the int must outlive this object. The int is
    // written only when initializePushPlatform runs, so a caller that starts it at -1 can tell
    // whether that step ever ran.
    explicit PaintCheckingServices(const PaintCounter *window, int *paintsAtFirstStep)
        : m_window(window), m_paintsAtFirstStep(paintsAtFirstStep)
    { }

    // The test reads this as the first step. It snapshots the paint count at the moment it runs,
    // then reports false as its result.
    QCoro::Task<bool> initializePushPlatform() override
    {
        *m_paintsAtFirstStep = m_window->paints;
        co_return false;
    }
    // The remaining steps finish at once, so initialization completes as soon as the first step
    // has been recorded.
    QCoro::Task<> initializeBackend() override { co_return; }
    QCoro::Task<> initializeNotifications() override { co_return; }
    QCoro::Task<> requestNotificationPermissions() override { co_return; }
    QCoro::Task<> initializePushNotifications() override { co_return; }

private:
    const PaintCounter *m_window;
    int *m_paintsAtFirstStep;
};

} // namespace

class TestStartUpDeferral : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, and the names pick the QSettings store.
    // Clearing it keeps settings left by an earlier run out of these tests.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("qmc-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_start_up_deferral"));
        QSettings().clear();
    }

    void workWaitsForTheFirstPaintOfAShownWindow_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown window") << true;
        QTest::newRow("hidden widget") << false;
    }

    // The work is attached to a child rather than to the window itself. In the hidden row nothing
    // is ever shown, so no paint can happen and the work must come from some other path, with the
    // paint count still 0.
    void workWaitsForTheFirstPaintOfAShownWindow()
    {
        QFETCH(bool, shown);
        PaintCounter window;
        window.resize(320, 200);
        auto *child = new QWidget(&window);
        int ran = 0;
        int paintsWhenRun = -1;
        AfterFirstPaint::run(child, [&] {
            ++ran;
            paintsWhenRun = window.paints;
        });
        if (shown)
            window.show();
        // Never in the caller's turn, even with nothing to wait for.
        QCOMPARE(ran, 0);
        // In the hidden row no paint occurs, so reaching 1 here shows the work ran without any
        // paint.
        QTRY_COMPARE(ran, 1);
        if (shown)
            QVERIFY(paintsWhenRun >= 1);
        else
            QCOMPARE(paintsWhenRun, 0);
        // Waiting past AfterFirstPaint::fallbackMs shows that once the work has run, neither a
        // later paint nor the fallback timer runs it a second time.
        QTest::qWait(AfterFirstPaint::fallbackMs + 100);
        QCOMPARE(ran, 1);
    }

    // The widget is deleted before the event loop turns. The 50 ms wait gives any queued call the
    // chance to run, so ran staying 0 shows the work was dropped together with the widget.
    void workIsDroppedWithItsWidget()
    {
        int ran = 0;
        auto *widget = new QWidget;
        AfterFirstPaint::run(widget, [&] { ++ran; });
        delete widget;
        QTest::qWait(50);
        QCOMPARE(ran, 0);
    }

    // ThemeApplier is a process-wide instance, so its hold and the application stylesheet carry
    // over between tests. The sheet is cleared first so that an empty sheet after apply proves the
    // hold.
    void heldTextStylingWaitsForItsRelease()
    {
        ThemeApplier &applier = ThemeApplier::instance();
        qApp->setStyleSheet(QString());
        applier.holdTextStyling();
        applier.apply(AppTheme::darkTheme(), false);
        // The palette is on at once; sheet and font wait.
        QCOMPARE(
            QApplication::palette().color(QPalette::Window), AppTheme::darkTheme().palette().color(QPalette::Window));
        QVERIFY(qApp->styleSheet().isEmpty());

        applier.releaseTextStyling();
        QVERIFY(!applier.isTextStylingHeld());
        // Checked through a selector the sheet is expected to hold, rather than by comparing the
        // whole sheet.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QPushButton")));
        QCOMPARE(QApplication::font().family(), AppFonts::textFamily());

        // Without a hold everything comes at once, as before.
        qApp->setStyleSheet(QString());
        // With no hold in force, apply sets the sheet at once.
        applier.apply(AppTheme::lightTheme(), false);
        QVERIFY(!qApp->styleSheet().isEmpty());
    }

    void shownInitializerStartsItsStepsAfterTheSplashIsOnScreen()
    {
        // Creating the initializer takes the text-styling hold, as asserted below. After the steps
        // finish the hold must be released.
        ProviderContainer container;
        PaintCounter window;
        window.resize(800, 600);
        int paintsAtFirstStep = -1;
        auto *initializer = new AppInitializer(
            container, std::make_unique<PaintCheckingServices>(&window, &paintsAtFirstStep), &window);
        // Leaves part of the window uncovered, so that the window paints itself too.
        initializer->setGeometry(0, 0, 400, 300);
        QVERIFY(ThemeApplier::instance().isTextStylingHeld());
        window.show();
        // Every stub step completes immediately, so initialization ends right after the first step
        // records the paint count.
        QTRY_VERIFY(initializer->isInitialized());
        QVERIFY2(paintsAtFirstStep >= 1, "the steps started before the window was painted");
        QVERIFY(!ThemeApplier::instance().isTextStylingHeld());
        delete initializer;
        Backend::reset();
    }

    // The initializer is never shown and never painted, yet deleting it must still release the
    // hold it took. Otherwise the theme's sheet and font would stay held for the rest of the
    // process. The int stays -1 because no step runs.
    void initializerGoneBeforeItsFirstPaintReleasesTheHold()
    {
        ProviderContainer container;
        int paints = -1;
        PaintCounter window;
        delete new AppInitializer(container, std::make_unique<PaintCheckingServices>(&window, &paints));
        QVERIFY(!ThemeApplier::instance().isTextStylingHeld());
    }
};

QTEST_MAIN(TestStartUpDeferral)
#include "tst_start_up_deferral.moc"
