/*
 * Checks AsyncValueView, a widget that shows a loading, error or content page for a bound future
 * provider. init creates a container, a QLabel as the content widget and the view, then binds the
 * view to titlesProvider with a callback that writes the titles into the label. The globals g_fail
 * and g_delay steer the next build. The tests follow the page as builds finish, fail or reload,
 * and check that deleting the view releases the provider.
 */
#include "core/state/async_value_view.h"
#include "core/state/state.h"

#include <QLabel>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace qmc;
using namespace std::chrono_literals;

namespace {

// Read by each build of titlesProvider, so setting these before invalidate affects only the builds
// that follow.
bool g_fail = false;
std::chrono::milliseconds g_delay = 5ms;

QCoro::Task<QStringList> loadTitles(bool fail, std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    if (fail)
        throw std::runtime_error("Exception: Failed to fetch exams");
    co_return QStringList {QStringLiteral("Algebra"), QStringLiteral("Optics")};
}

const auto titlesProvider = FutureProvider<QStringList>::autoDispose(
    [](Ref &) -> QCoro::Task<QStringList> { return loadTitles(g_fail, g_delay); });

} // namespace

class TestAsyncValueView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_fail = false;
        g_delay = 5ms;
        m_container = new ProviderContainer;
        m_content = new QLabel;
        m_view = new AsyncValueView(m_content);
        m_view->resize(400, 300);
        m_view->show();
        m_view->bind(*m_container, titlesProvider,
            [this](const QStringList &titles) { m_content->setText(titles.join(QLatin1Char(','))); });
    }
    void cleanup()
    {
        // The view goes before the container, so its binding ends while the container still
        // exists; after destroyingTheViewReleasesTheProvider, m_view is null and this delete does
        // nothing.
        delete m_view;
        delete m_container;
    }

    void showsProgressThenContent()
    {
        QCOMPARE(m_view->page(), AsyncValueView::Page::Loading);
        QVERIFY(m_view->findChild<QWidget *>(QStringLiteral("asyncLoading"))->isVisible());
        QTRY_COMPARE(m_view->page(), AsyncValueView::Page::Content);
        QVERIFY(m_content->isVisible());
        QCOMPARE(m_content->text(), QStringLiteral("Algebra,Optics"));
    }

    void showsErrorWithItsText()
    {
        g_fail = true;
        m_container->invalidate(titlesProvider);
        QTRY_COMPARE(m_view->page(), AsyncValueView::Page::Error);
        const auto *error = m_view->findChild<QLabel *>(QStringLiteral("asyncError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Error: Exception: Failed to fetch exams"));
    }

    void reloadKeepsTheContentShown()
    {
        QTRY_COMPARE(m_view->page(), AsyncValueView::Page::Content);
        // 500ms makes the reload outlast the checks below, so the provider is still loading while
        // the view keeps showing the earlier content.
        g_delay = 500ms;
        m_container->invalidate(titlesProvider);
        QCoreApplication::processEvents();
        QVERIFY(m_container->read(titlesProvider).isLoading());
        QCOMPARE(m_view->page(), AsyncValueView::Page::Content);
    }

    void destroyingTheViewReleasesTheProvider()
    {
        QTRY_COMPARE(m_view->page(), AsyncValueView::Page::Content);
        delete m_view;
        m_view = nullptr;
        // The view held the only listener of the auto-dispose provider, so without it the provider
        // is dropped.
        QTRY_VERIFY(!m_container->contains(titlesProvider));
    }

private:
    ProviderContainer *m_container = nullptr;
    AsyncValueView *m_view = nullptr;
    QLabel *m_content = nullptr;
};

QTEST_MAIN(TestAsyncValueView)
#include "tst_async_value_view.moc"
