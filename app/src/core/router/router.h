#pragma once

#include "core/router/route.h"
#include "core/router/route_matcher.h"
#include "core/router/route_state.h"

#include <QObject>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qmc {

namespace detail {
class PageResult;
}

// Navigation over a table of nested routes, shown by a RouterView.
//
//     auto *router = new Router(std::move(routes), QStringLiteral("/login"), parent);
//     router->setRedirect(guard);                 // QCoro::Task<std::optional<QString>>(const RouteState &)
//     connect(auth, &Auth::changed, router, &Router::refresh);
//     auto *view = new RouterView(router);         // shows the initial location
//
//     router->go("/student/exam/42");              // stack: dashboard, exam page
//     const QVariant code = co_await router->push("/verify-code");   // completed by pop(value)
//     router->pop(QStringLiteral("ok"));
//
// Every navigation first runs the redirect hook on its target, again on each location it
// redirects to, up to redirectLimit() successive redirects (5 by default); more, or a loop,
// shows the error page with the reason. While the hook is pending the old pages stay; a newer
// navigation supersedes a pending one. A location that matches no route shows the error page.
class Router : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Router)

public:
    using Redirect = std::function<QCoro::Task<std::optional<QString>>(const RouteState &target)>;
    using ErrorPageBuilder = std::function<QWidget *(const RouteState &state)>;

    // One page of the stack.
    struct Entry
    {
        std::uint64_t id = 0;
        RouteState state;
        PageBuilder builder;
        bool isError = false;
    };

    Router(std::vector<Route> routes, QString initialLocation, QObject *parent = nullptr);
    ~Router() override;

    void setRedirect(Redirect redirect);
    void setRedirectLimit(int limit);
    [[nodiscard]] int redirectLimit() const { return m_redirectLimit; }
    // Replaces the default error page ("Page Not Found" with the reason and the location).
    void setErrorPageBuilder(ErrorPageBuilder builder);

    // Navigates to the initial location once; RouterView calls it.
    void start();

    // Replaces the stack with the pages of every nested route the location matches.
    void go(const QString &location, const QVariant &extra = {});
    // Puts the location's page on top of the stack; completes with the value it is popped with
    // (an invalid QVariant when it is popped without one, replaced by go(), or never shown).
    // When the redirect hook sends the push elsewhere, that location replaces the stack as go() would.
    QCoro::Task<QVariant> push(QString location, QVariant extra = {});
    // Pushes a page that is not in the route table, on top of the current location.
    QCoro::Task<QVariant> pushPage(PageBuilder builder, QVariant extra = {});
    // Removes the top page, completing its push with `value`. Does nothing on the last page.
    void pop(const QVariant &value = {});
    [[nodiscard]] bool canPop() const { return m_entries.size() > 1; }

    // The location of the top page; empty before the first navigation finished.
    [[nodiscard]] QString location() const;
    [[nodiscard]] const std::vector<Entry> &entries() const { return m_entries; }
    [[nodiscard]] bool isNavigating() const { return m_pendingNavigations > 0; }

    // Builds an entry's page; a builder that throws gives the error page. Used by RouterView.
    [[nodiscard]] QWidget *buildPage(const Entry &entry) const;

    // The router of the RouterView that `widget` is shown in, or null.
    [[nodiscard]] static Router *of(const QWidget *widget);

public slots:
    // Runs the redirect hook again for the current location (or the one being navigated to)
    // and follows it when it names another location. Connect auth events here.
    void refresh();

signals:
    void stackChanged();
    void locationChanged(const QString &location);

private:
    enum class Mode { Go, Push };
    struct Resolution
    {
        QString location;
        QString error;
    };

    QCoro::Task<void> navigate(QString location, QVariant extra, Mode mode, std::shared_ptr<detail::PageResult> result);
    QCoro::Task<void> runRefresh(std::uint64_t ticket);
    QCoro::Task<Resolution> resolve(QString location, QVariant extra);
    void applyGo(const Resolution &resolution, const QVariant &extra);
    void applyPush(const Resolution &resolution, const QVariant &extra, std::shared_ptr<detail::PageResult> result);
    [[nodiscard]] Entry errorEntry(const Resolution &resolution, const QVariant &extra);
    void pushEntry(Entry entry, std::shared_ptr<detail::PageResult> result);
    void replaceEntries(std::vector<Entry> entries);
    [[nodiscard]] RouteState stateFor(const QString &location, const QVariant &extra) const;
    void emitChanged(const QString &previousLocation);

    std::vector<Route> m_routes;
    RouteMatcher m_matcher;
    QString m_initialLocation;
    Redirect m_redirect;
    ErrorPageBuilder m_errorPageBuilder;
    int m_redirectLimit = 5;
    bool m_started = false;
    std::vector<Entry> m_entries;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<detail::PageResult>>> m_results;
    std::uint64_t m_lastEntryId = 0;
    std::uint64_t m_navigationTicket = 0;
    int m_pendingNavigations = 0;
    std::optional<std::pair<QString, QVariant>> m_pendingTarget;
};

} // namespace qmc
