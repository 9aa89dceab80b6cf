/*
 * Drives Router and RouterView with pages that are labels describing their route, and with a
 * coroutine redirect hook controlled by global flags. init gives every test a fresh, signed-out
 * router starting at "/login". Because the hook always sleeps at least 1 ms, go, push and refresh
 * finish only after the event loop turns, which is why the tests wait with QTRY. pop and pushPage
 * take effect at once. The tests cover how the page stack is kept or replaced, push results,
 * extras, error pages, redirect limits and loops, refresh, and a newer navigation overtaking a
 * slower one.
 */
#include "core/router/router.h"
#include "core/router/router_view.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace qmc;
using namespace std::chrono_literals;

namespace {

// Every page is a label showing its route template, its parameters and the "title" of its extra map.
QWidget *labelPage(const RouteState &state)
{
    // The label text is the route template, then "key=value" for each parameter, then a title.
    QStringList parts {state.fullPath};
    for (auto it = state.pathParameters.cbegin(); it != state.pathParameters.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    // With an extra, the title comes from its map, with "Exam Details" as the fallback. Without
    // one, only the admin exam route gets "Exam Details", which the extra test expects after
    // navigating with no extra.
    if (state.extra.isValid())
        parts << state.extra.toMap().value(QStringLiteral("title"), QStringLiteral("Exam Details")).toString();
    else if (state.fullPath == QLatin1String("/admin/exam/:examId"))
        parts << QStringLiteral("Exam Details");
    auto *label = new QLabel(parts.join(QLatin1Char(' ')));
    // The template becomes the object name, so tests can identify a page without reading its text.
    label->setObjectName(state.fullPath);
    return label;
}

QWidget *needsExtra(const RouteState &state)
{
    // Throws unless the extra is a map. The router is expected to catch the exception and show its
    // text on the error page.
    if (state.extra.typeId() != QMetaType::QVariantMap)
        throw std::runtime_error("Exception: the exam to add questions to is missing");
    return labelPage(state);
}

// "/slow" and "/hop/:n" exist only so the hook can act on them. "/loop-a" and "/loop-b" are not
// routes at all, because the hook never lets navigation settle on them.
std::vector<Route> table()
{
    return {
        {.path = "/login", .builder = labelPage},
        {.path = "/verify", .builder = labelPage},
        {.path = "/slow", .builder = labelPage},
        {.path = "/hop/:n", .builder = labelPage},
        {.path = "/admin",
            .builder = labelPage,
            .routes
            = {{.path = "exam/:examId", .builder = labelPage}, {.path = "add-questions", .builder = needsExtra}}},
        {.path = "/student", .builder = labelPage, .routes = {{.path = "exam/:examId", .builder = labelPage}}},
    };
}

// The redirect hook under test: a sign-in rule, hops for the limit, a loop and a slow page.
bool g_signedIn = true;
// Number of chained redirects the hook makes from "/hop/0". Reset to 0 in init.
int g_hopsWanted = 0;
// Counts every call to the hook, so a test can tell that a refresh consulted it.
int g_redirectCalls = 0;

// Copies the template and location before the first suspension, because target is a reference. The
// rules are tried in order: a signed-out user goes to "/login"; a signed-in user at "/login" goes
// to "/student"; hops climb; loop-a and loop-b point at each other. nullopt means stay.
QCoro::Task<std::optional<QString>> guard(const RouteState &target)
{
    ++g_redirectCalls;
    const QString path = target.fullPath;
    const QString location = target.location;
    co_await QCoro::sleepFor(location == QLatin1String("/slow") ? 100ms : 1ms);
    if (!g_signedIn && location != QLatin1String("/login"))
        co_return QStringLiteral("/login");
    if (g_signedIn && location == QLatin1String("/login"))
        co_return QStringLiteral("/student");
    if (path == QLatin1String("/hop/:n")) {
        // With 5 wanted, "/hop/0" leads through "/hop/1" and on to "/hop/5", which is 5 redirects;
        // at 5 the hook returns nullopt.
        const int n = target.pathParameter(QStringLiteral("n")).toInt();
        if (n < g_hopsWanted)
            co_return QStringLiteral("/hop/%1").arg(n + 1);
    }
    if (location == QLatin1String("/loop-a"))
        co_return QStringLiteral("/loop-b");
    if (location == QLatin1String("/loop-b"))
        co_return QStringLiteral("/loop-a");
    co_return std::nullopt;
}

QString text(QWidget *page)
{
    // Non-label pages, such as the error page, give an empty string.
    const auto *label = qobject_cast<QLabel *>(page);
    return label ? label->text() : QString();
}

} // namespace

class TestRouter : public QObject
{
    Q_OBJECT

private slots:
    // The initial location also passes through the hook, which keeps a signed-out user at
    // "/login", so the test waits for it to settle.
    void init()
    {
        g_signedIn = false;
        g_hopsWanted = 0;
        g_redirectCalls = 0;
        m_router = new Router(table(), QStringLiteral("/login"));
        m_router->setRedirect(guard);
        m_view = new RouterView(m_router);
        m_view->resize(640, 480);
        m_view->show();
        QTRY_COMPARE(m_router->location(), QStringLiteral("/login"));
    }
    // The view is deleted first, then the router it was built on.
    void cleanup()
    {
        delete m_view;
        delete m_router;
    }

    void startsAtTheInitialLocation()
    {
        QCOMPARE(m_view->pages().size(), 1);
        QCOMPARE(m_view->currentPage()->objectName(), QStringLiteral("/login"));
        QVERIFY(m_view->currentPage()->isVisible());
        QVERIFY(!m_router->canPop());
        // Router::of finds the router that owns a page widget.
        QCOMPARE(Router::of(m_view->currentPage()), m_router);
    }

    void goStacksTheNestedRoutesAndPopReturnsToTheParent()
    {
        g_signedIn = true;
        m_router->go(QStringLiteral("/student/exam/42"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/student/exam/42"));
        // A nested route stacks two pages: the parent's page, then the child's.
        QCOMPARE(m_view->pages().size(), 2);
        QCOMPARE(text(m_view->pages().at(0)), QStringLiteral("/student"));
        QCOMPARE(text(m_view->currentPage()), QStringLiteral("/student/exam/:examId examId=42"));
        QVERIFY(m_view->currentPage()->isVisible());
        QVERIFY(m_router->canPop());

        QPointer<QWidget> examPage = m_view->currentPage();
        QPointer<QWidget> dashboard = m_view->pages().at(0);
        // pop updates the location at once, but the removed page is destroyed only later, hence
        // the QTRY on its pointer.
        m_router->pop();
        QCOMPARE(m_router->location(), QStringLiteral("/student"));
        QCOMPARE(m_view->currentPage(), dashboard.data());
        QTRY_VERIFY(examPage.isNull());

        // A page that stays at its place keeps its widget; the rest is replaced.
        m_router->go(QStringLiteral("/student/exam/7"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/student/exam/7"));
        QCOMPARE(m_view->pages().at(0), dashboard.data());
        m_router->go(QStringLiteral("/verify"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/verify"));
        QCOMPARE(m_view->pages().size(), 1);
        // A top-level target replaces the whole stack, so even the kept dashboard is destroyed.
        QTRY_VERIFY(dashboard.isNull());
    }

    void popOnTheLastPageDoesNothing()
    {
        QTest::ignoreMessage(QtWarningMsg, "Router: there is no page to pop");
        m_router->pop();
        QCOMPARE(m_router->location(), QStringLiteral("/login"));
        QCOMPARE(m_view->pages().size(), 1);
    }

    // The task returned by push stays pending until the page is popped, then completes with the
    // value given to pop.
    void pushCompletesWithThePoppedValue()
    {
        g_signedIn = true;
        auto pushed = m_router->push(QStringLiteral("/verify"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/verify"));
        QCOMPARE(m_view->pages().size(), 2);
        QVERIFY(!pushed.isReady());
        m_router->pop(QStringLiteral("signed-in"));
        QCOMPARE(m_router->location(), QStringLiteral("/login"));
        QCOMPARE(QCoro::waitFor(pushed), QVariant(QStringLiteral("signed-in")));
    }

    // Signed out, the hook sends the push to "/login". The task then completes with an empty
    // value, and no page is added.
    void pushSentElsewhereByTheRedirectActsAsGo()
    {
        auto pushed = m_router->push(QStringLiteral("/student/exam/1"));
        QCOMPARE(QCoro::waitFor(pushed), QVariant());
        QCOMPARE(m_router->location(), QStringLiteral("/login"));
        QCOMPARE(m_view->pages().size(), 1);
    }

    // A go that replaces the pushed page ends the pending push with an empty value.
    void pushReplacedByGoCompletesWithoutValue()
    {
        g_signedIn = true;
        m_router->go(QStringLiteral("/student"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/student"));
        auto pushed = m_router->push(QStringLiteral("/verify"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/verify"));
        m_router->go(QStringLiteral("/admin"));
        QCOMPARE(QCoro::waitFor(pushed), QVariant());
        QCOMPARE(m_router->location(), QStringLiteral("/admin"));
    }

    // pushPage adds a page made by the given builder without changing the location, and does so
    // synchronously, so no wait is needed before checking it.
    void pushedPlainPageReturnsItsValue()
    {
        QPointer<QWidget> plain;
        auto pushed = m_router->pushPage([&plain](const RouteState &) {
            plain = new QLabel(QStringLiteral("Useful links"));
            return plain.data();
        });
        QCOMPARE(m_view->currentPage(), plain.data());
        QCOMPARE(m_router->location(), QStringLiteral("/login"));
        QCOMPARE(Router::of(plain), m_router);
        m_router->pop(42);
        QCOMPARE(QCoro::waitFor(pushed), QVariant(42));
        QTRY_VERIFY(plain.isNull());
    }

    // The extra reaches the builder only for the navigation that carried it. The next go without
    // one gets the label's fallback title.
    void extraReachesThePage()
    {
        g_signedIn = true;
        m_router->go(
            QStringLiteral("/admin/exam/5"), QVariantMap {{QStringLiteral("title"), QStringLiteral("Algebra")}});
        QTRY_COMPARE(m_router->location(), QStringLiteral("/admin/exam/5"));
        QCOMPARE(text(m_view->currentPage()), QStringLiteral("/admin/exam/:examId examId=5 Algebra"));
        m_router->go(QStringLiteral("/admin/exam/6"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/admin/exam/6"));
        QCOMPARE(text(m_view->currentPage()), QStringLiteral("/admin/exam/:examId examId=6 Exam Details"));
    }

    // A throwing builder still changes the location, and the error page shows the exception text.
    void failingBuilderShowsTheErrorPage()
    {
        g_signedIn = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("building the page for"));
        m_router->go(QStringLiteral("/admin/add-questions"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/admin/add-questions"));
        const auto *message = m_view->currentPage()->findChild<QLabel *>(QStringLiteral("routerErrorMessage"));
        QVERIFY(message);
        QCOMPARE(message->text(), QStringLiteral("Exception: the exam to add questions to is missing"));
    }

    // An unknown location shows an error page that cannot be popped. Its home button leads to the
    // initial location.
    void unknownLocationShowsTheErrorPageWithAWayHome()
    {
        g_signedIn = true;
        m_router->go(QStringLiteral("/student/nowhere"));
        QTRY_COMPARE(m_view->currentPage()->objectName(), QStringLiteral("routerErrorPage"));
        QCOMPARE(m_view->currentPage()->findChild<QLabel *>(QStringLiteral("routerErrorTitle"))->text(),
            QStringLiteral("Page Not Found"));
        QCOMPARE(m_view->currentPage()->findChild<QLabel *>(QStringLiteral("routerErrorMessage"))->text(),
            QStringLiteral("Page not found: /student/nowhere"));
        QVERIFY(!m_router->canPop());

        // Home leads to the initial location, which the redirect sends on to the dashboard.
        QTest::mouseClick(
            m_view->currentPage()->findChild<QPushButton *>(QStringLiteral("routerErrorHome")), Qt::LeftButton);
        QTRY_COMPARE(m_router->location(), QStringLiteral("/student"));
    }

    void redirectRunsBeforeThePageShows()
    {
        // Signed out, the hook will redirect this navigation back to "/login".
        m_router->go(QStringLiteral("/student/exam/1"));
        // The old page stays while the hook is pending.
        QCOMPARE(m_router->location(), QStringLiteral("/login"));
        // isNavigating stays true while the hook is pending, and the old page stays in place until
        // it resolves.
        QVERIFY(m_router->isNavigating());
        QTRY_VERIFY(!m_router->isNavigating());
        QCOMPARE(m_router->location(), QStringLiteral("/login"));
        QCOMPARE(m_view->pages().size(), 1);
    }

    // Five redirects are allowed. A sixth ends on the error page, whose message lists all seven
    // locations.
    void redirectLimit_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<QString>("expected");
        QTest::newRow("five redirects are allowed") << 5 << "/hop/5";
        QTest::newRow("the sixth is one too many")
            << 6
            << "Too many redirects (more than 5): "
               "/hop/0 => /hop/1 => /hop/2 => /hop/3 => /hop/4 => /hop/5 => /hop/6";
    }
    void redirectLimit()
    {
        QFETCH(int, hops);
        QFETCH(QString, expected);
        g_signedIn = true;
        g_hopsWanted = hops;
        m_router->go(QStringLiteral("/hop/0"));
        // On the error path the location is still a "/hop/" one, so this wait covers both rows.
        // The message label exists only on the error page.
        QTRY_VERIFY(m_router->location().startsWith(QStringLiteral("/hop/")));
        const auto *message = m_view->currentPage()->findChild<QLabel *>(QStringLiteral("routerErrorMessage"));
        QCOMPARE(message ? message->text() : m_router->location(), expected);
    }

    // A repeated location is reported as a loop with the full chain, before the redirect limit is
    // reached.
    void redirectLoopIsReported()
    {
        g_signedIn = true;
        m_router->go(QStringLiteral("/loop-a"));
        QTRY_COMPARE(m_view->currentPage()->objectName(), QStringLiteral("routerErrorPage"));
        QCOMPARE(m_view->currentPage()->findChild<QLabel *>(QStringLiteral("routerErrorMessage"))->text(),
            QStringLiteral("Redirect loop detected: /loop-a => /loop-b => /loop-a"));
    }

    // The first refresh re-runs the hook for "/login", which now sends a signed-in user to
    // "/student".
    void refreshFollowsTheRedirectForTheCurrentLocation()
    {
        g_signedIn = true;
        m_router->refresh();
        QTRY_COMPARE(m_router->location(), QStringLiteral("/student"));
        m_router->go(QStringLiteral("/student/exam/3"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/student/exam/3"));

        // Nothing to change: the stack stays as it is.
        const auto calls = g_redirectCalls;
        QPointer<QWidget> page = m_view->currentPage();
        m_router->refresh();
        // The hook runs exactly once more. Because it changes nothing, the same page widget must
        // remain.
        QTRY_COMPARE(g_redirectCalls, calls + 1);
        QTRY_VERIFY(!m_router->isNavigating());
        QCOMPARE(m_view->currentPage(), page.data());

        // Once signed out, a refresh sends the user to "/login" and leaves a single page.
        g_signedIn = false;
        m_router->refresh();
        QTRY_COMPARE(m_router->location(), QStringLiteral("/login"));
        QCOMPARE(m_view->pages().size(), 1);
    }

    // "/slow" sleeps 100 ms in the hook, and "/verify", started after it, finishes first. Waiting
    // 150 ms shows the late result from "/slow" is discarded.
    void newerNavigationSupersedesAPendingOne()
    {
        g_signedIn = true;
        m_router->go(QStringLiteral("/slow"));
        m_router->go(QStringLiteral("/verify"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/verify"));
        QTest::qWait(150);
        QCOMPARE(m_router->location(), QStringLiteral("/verify"));
    }

private:
    // Created in init and deleted in cleanup, so each test starts clean.
    Router *m_router = nullptr;
    RouterView *m_view = nullptr;
};

// QTEST_MAIN creates the QApplication needed for widgets and mouse clicks.
QTEST_MAIN(TestRouter)
#include "tst_router.moc"
