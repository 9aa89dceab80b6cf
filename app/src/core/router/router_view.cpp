/*
 * Mirrors the router's entries as a stacked layout of page widgets, keyed by entry id. sync() runs
 * on every stackChanged: it keeps the widget of each entry still present, asks the router to build
 * widgets for new entries, deletes widgets whose entry is gone and raises the top one.
 */
#include "core/router/router_view.h"

#include "core/router/router.h"

#include <QStackedLayout>

#include <algorithm>

namespace qmc {

RouterView::RouterView(Router *router, QWidget *parent) : QWidget(parent), m_router(router)
{
    setObjectName(QStringLiteral("routerView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Connecting and syncing before start() means the entries that start() pushes reach the view
    // through stackChanged.
    connect(router, &Router::stackChanged, this, &RouterView::sync);
    sync();
    router->start();
}

RouterView::~RouterView() = default;

QWidget *RouterView::currentPage() const
{
    return m_pages.empty() ? nullptr : m_pages.back().second.data();
}

QList<QWidget *> RouterView::pages() const
{
    QList<QWidget *> result;
    for (const auto &page : m_pages)
        result << page.second.data();
    return result;
}

void RouterView::sync()
{
    if (!m_router)
        return;
    std::vector<std::pair<std::uint64_t, QPointer<QWidget>>> next;
    for (const Router::Entry &entry : m_router->entries()) {
        // For example, entries 1,2,3 against pages 1,2,4 keep 1 and 2, build 3 and delete 4. An
        // entry whose widget was already destroyed is rebuilt.
        const auto existing = std::ranges::find(m_pages, entry.id, &decltype(m_pages)::value_type::first);
        if (existing != m_pages.end() && existing->second) {
            next.push_back(*existing);
            continue;
        }
        QWidget *page = m_router->buildPage(entry);
        m_stack->addWidget(page);
        next.emplace_back(entry.id, page);
    }
    for (const auto &[id, page] : m_pages) {
        const bool kept = std::ranges::any_of(next, [id = id](const auto &p) { return p.first == id; });
        if (!kept && page) {
            m_stack->removeWidget(page);
            page->hide();
            page->deleteLater();
        }
    }
    m_pages = std::move(next);
    if (QWidget *top = currentPage()) {
        m_stack->setCurrentWidget(top);
        // Focus moves to the new top page only while the view is shown.
        if (isVisible())
            top->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace qmc
