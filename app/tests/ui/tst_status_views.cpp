/*
 * Tests the views that react to connectivity. Each test installs a fresh shared
 * ConnectivityMonitor, and reports of connection kinds flow from it through networkStatusProvider
 * into a ProviderContainer. From there they reach watchers, the NoInternetOverlay banner and the
 * status widgets. Every test builds its own container, so only the monitor is shared, and it is
 * replaced in init and deleted in cleanup. Widget checks use texts, sizes, geometry and sampled
 * pixel colours.
 */
#include "core/common/widgets/developer_footer.h"
#include "core/common/widgets/empty_state_widget.h"
#include "core/common/widgets/no_internet_overlay.h"
#include "core/common/widgets/no_internet_widget.h"
#include "core/common/widgets/offline_error_widget.h"
#include "core/providers/connectivity_monitor.h"
#include "core/providers/network_status.h"
#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/ui/gif_view.h"

#include <QLabel>
#include <QTest>

using namespace qmc;

using Kinds = QList<ConnectionKind>;

class StatusViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The monitor is parented to the test object and also published with setShared, so
        // providers created later read this instance. A new one per test means no earlier report
        // is remembered.
        m_monitor = new ConnectivityMonitor(this);
        ConnectivityMonitor::setShared(m_monitor);
    }

    // Deleting here, rather than leaving it to the parent, ends each test's monitor before the
    // next init publishes another.
    void cleanup() { delete m_monitor; }

    void onlineFlagFollowsReports()
    {
        ProviderContainer container;
        QObject page;
        QList<AsyncValue<bool>> seen;
        // The subscription lives as long as page, and seen records each state delivered, so its
        // size counts notifications.
        container.watch(&page, networkStatusProvider, [&seen](const AsyncValue<bool> &state) { seen.append(state); });
        // Nothing reported yet: no value, which counts as online.
        QVERIFY(!container.read(networkStatusProvider).hasValue());
        QVERIFY(NetworkStatus::isOnline(container.read(networkStatusProvider)));

        m_monitor->report({ConnectionKind::Ethernet});
        QCOMPARE(container.read(networkStatusProvider).value(), std::optional<bool>(true));
        m_monitor->report({ConnectionKind::None});
        QCOMPARE(container.read(networkStatusProvider).value(), std::optional<bool>(false));
        QVERIFY(!NetworkStatus::isOnline(container.read(networkStatusProvider)));
        m_monitor->report({ConnectionKind::Wifi});
        // Counted once the state is back to true; the reports below keep it online and must add no
        // entries.
        const qsizetype afterReconnect = seen.size();
        // Wired to wireless: still online, so no new value reaches the page.
        m_monitor->report({ConnectionKind::Ethernet});
        m_monitor->report({ConnectionKind::Wifi, ConnectionKind::Vpn});
        QCOMPARE(seen.size(), afterReconnect);
        QCOMPARE(seen.last().value(), std::optional<bool>(true));
    }

    void knownStateIsDeliveredToALateListener()
    {
        // Reported before any container exists, so the provider must start from the monitor's
        // current state rather than from no value.
        m_monitor->report({ConnectionKind::None});
        ProviderContainer container;
        QObject page;
        container.watch(&page, networkStatusProvider, [](const AsyncValue<bool> &) {});
        QCOMPARE(container.read(networkStatusProvider).value(), std::optional<bool>(false));
    }

    void droppedProviderStopsListening()
    {
        ProviderContainer container;
        {
            QObject page;
            container.watch(&page, networkStatusProvider, [](const AsyncValue<bool> &) {});
            QVERIFY(container.contains(networkStatusProvider));
        }
        // Polled rather than checked at once, so the provider may go some time after page is
        // destroyed, as long as it does go.
        QTRY_VERIFY(!container.contains(networkStatusProvider));
        // The monitor must end with no child objects, so nothing the provider attached to it
        // outlives the provider.
        QCOMPARE(m_monitor->children().size(), 0);
        m_monitor->report({ConnectionKind::None}); // must not reach a dropped provider
    }

    void bannerCoversThePageOnlyWhileOffline()
    {
        ProviderContainer container;
        QWidget page;
        page.resize(600, 400);
        auto *content = new QLabel(QStringLiteral("Dashboard"), &page);
        // The overlay is a child of page and reads status through container; it lays a banner over
        // page without replacing content.
        auto *overlay = new NoInternetOverlay(container, &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!overlay->banner()->isVisible()); // unknown counts as online

        m_monitor->report({ConnectionKind::None});
        QVERIFY(overlay->banner()->isVisible());
        // While offline the banner sits at the page's top-left and spans its full width, here 600.
        QCOMPARE(overlay->banner()->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(overlay->banner()->width(), 600);
        page.resize(800, 400);
        // Polled because the banner follows the new width once the resize is processed, not within
        // the call.
        QTRY_COMPARE(overlay->banner()->width(), 800);

        m_monitor->report({ConnectionKind::Wifi});
        QVERIFY(!overlay->banner()->isVisible());
        QVERIFY(content->isVisible()); // the page itself never changed
    }

    void statusTexts()
    {
        // The labels are found by object name, so renaming them breaks these checks.
        NoInternetWidget banner;
        QCOMPARE(
            banner.findChild<QLabel *>(QStringLiteral("noInternetText"))->text(), QStringLiteral("No Internet Error"));
        QVERIFY(banner.findChild<QLabel *>(QStringLiteral("noInternetText"))->font().bold());

        OfflineErrorWidget offline;
        QCOMPARE(offline.findChild<QLabel *>(QStringLiteral("offlineHeading"))->text(),
            QStringLiteral("No Internet Connection"));
        QCOMPARE(offline.findChild<QLabel *>(QStringLiteral("offlineHint"))->text(),
            QStringLiteral("Please check your internet connection\nand try again"));
        auto *picture = offline.findChild<GifView *>(QStringLiteral("offlinePicture"));
        QVERIFY(picture->isValid());
        QCOMPARE(picture->size(), QSize(200, 200));

        // The footer puts a fixed phrase before the name it is given.
        DeveloperFooter footer(QStringLiteral("Asha Verma"));
        QCOMPARE(footer.text(), QStringLiteral("Developed and managed by Asha Verma"));
        EmptyStateWidget empty(QStringLiteral("No grades available"));
        QCOMPARE(empty.message(), QStringLiteral("No grades available"));
        // The empty-state picture is expected 300 wide, while the offline picture is 200 by 200.
        QCOMPARE(empty.picture()->width(), 300);
    }

    void bannerDropsInFromAbove()
    {
        QWidget window;
        window.resize(400, 200);
        auto *banner = new NoInternetWidget(&window);
        banner->setGeometry(0, 0, 400, banner->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An effect present right after showing means the entrance is running; the next line polls
        // for its removal at the end.
        QVERIFY(banner->graphicsEffect()); // entering
        QTRY_VERIFY(!banner->graphicsEffect());
        const QImage drawn = banner->grab().toImage();
        // Sampled 4 pixels in from the left at mid-height, inside the fill; the high-red,
        // low-green check accepts a red fill without pinning one exact colour.
        const QColor fill = drawn.pixelColor(4, drawn.height() / 2);
        QVERIFY2(fill.red() > 200 && fill.green() < 60, qPrintable(fill.name()));
    }

    void emptyPictureHasNoWhiteBoxInTheDarkTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void emptyPictureHasNoWhiteBoxInTheDarkTheme()
    {
        QFETCH(bool, dark);
        const ThemeData &theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        // Applied before the widget is built, so it is created under the chosen theme.
        ThemeApplier::instance().apply(theme, false);
        EmptyStateWidget empty(QStringLiteral("No notifications yet"));
        empty.resize(400, 500);
        empty.show();
        GifView *picture = empty.picture();
        const QImage drawn = picture->grab().toImage();
        // The picture's white background, away from the rounded corners, turns into the page colour.
        const QColor background = drawn.pixelColor(30, 30);
        // Only the rgb value is compared, so alpha differences are ignored.
        QCOMPARE(background.rgb(), theme.pageBackground.rgb());
        // ThemeApplier is a single shared instance, so the light theme is put back for later
        // tests.
        ThemeApplier::instance().apply(AppTheme::lightTheme(), false);
    }

private:
    ConnectivityMonitor *m_monitor = nullptr;
};

QTEST_MAIN(StatusViewsTest)
#include "tst_status_views.moc"
