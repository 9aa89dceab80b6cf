#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QStackedLayout;

namespace qmc {

class Router;

// Shows a Router's page stack: the top page is visible, the pages below keep their state.
// The view owns the page widgets; a page that leaves the stack is deleted (later, so that a
// page may pop itself from one of its own slots). Creating the view starts the router.
class RouterView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouterView)

public:
    explicit RouterView(Router *router, QWidget *parent = nullptr);
    ~RouterView() override;

    [[nodiscard]] Router *router() const { return m_router; }
    [[nodiscard]] QWidget *currentPage() const;
    // Bottom to top.
    [[nodiscard]] QList<QWidget *> pages() const;

private:
    void sync();

    QPointer<Router> m_router;
    QStackedLayout *m_stack = nullptr;
    std::vector<std::pair<std::uint64_t, QPointer<QWidget>>> m_pages;
};

} // namespace qmc
