/*
 * Keeps the stack of page entries that a RouterView shows. go and push start a navigate coroutine
 * that runs the redirect hook through resolve. Then, unless a newer navigation took its ticket, it
 * rebuilds the stack in applyGo or adds one entry in applyPush. A push's PageResult is kept in
 * m_results under its entry's id. It is completed when that entry is popped, leaves the stack or
 * the router is destroyed. Every stack change ends in emitChanged.
 */
#include "core/router/router.h"

#include "core/router/page_result.h"
#include "core/router/router_error_page.h"
#include "core/router/router_view.h"
#include "core/state/exception_text.h"
#include "core/state/fire_and_forget.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

#include <algorithm>

namespace qmc {

namespace {

QString notFoundMessage(const QString &location)
{
    return QStringLiteral("Page not found: ") + location;
}

} // namespace

Router::Router(std::vector<Route> routes, QString initialLocation, QObject *parent)
    : QObject(parent), m_routes(std::move(routes)), m_matcher(m_routes), m_initialLocation(std::move(initialLocation))
{ }

Router::~Router()
{
    // Whoever still awaits a push gets "no value" rather than waiting forever.
    for (const auto &[id, result] : m_results)
        result->complete({});
}

void Router::setRedirect(Redirect redirect)
{
    m_redirect = std::move(redirect);
}

void Router::setRedirectLimit(int limit)
{
    // A negative limit becomes 0, which turns the first redirect into the "too many redirects"
    // error.
    m_redirectLimit = std::max(0, limit);
}

void Router::setErrorPageBuilder(ErrorPageBuilder builder)
{
    m_errorPageBuilder = std::move(builder);
}

void Router::start()
{
    // A go or push before start already counts as started, so start then does nothing.
    if (m_started)
        return;
    go(m_initialLocation);
}

void Router::go(const QString &location, const QVariant &extra)
{
    m_started = true;
    // go does not await the navigation; the stack changes once the redirect hook has answered.
    fireAndForget(navigate(location, extra, Mode::Go, nullptr), "navigation");
}

QCoro::Task<QVariant> Router::push(QString location, QVariant extra)
{
    m_started = true;
    // Made before navigating, so navigate can complete it on every path, superseded and destroyed
    // ones included.
    auto result = std::make_shared<detail::PageResult>();
    fireAndForget(navigate(std::move(location), std::move(extra), Mode::Push, result), "navigation");
    co_return co_await result->wait();
}

QCoro::Task<QVariant> Router::pushPage(PageBuilder builder, QVariant extra)
{
    auto result = std::make_shared<detail::PageResult>();
    Entry entry;
    // The entry keeps the current location and is neither matched nor redirected, so location()
    // does not change and locationChanged is not emitted.
    entry.id = ++m_lastEntryId;
    entry.state.location = location();
    entry.state.extra = std::move(extra);
    entry.state.router = this;
    entry.builder = std::move(builder);
    pushEntry(std::move(entry), result);
    co_return co_await result->wait();
}

void Router::pop(const QVariant &value)
{
    if (!canPop()) {
        qWarning() << "Router: there is no page to pop";
        return;
    }
    const QString previous = location();
    const auto id = m_entries.back().id;
    m_entries.pop_back();
    // Only pushed entries have results; a page put there by go has none, so finding nothing is
    // normal.
    const auto found = std::ranges::find(m_results, id, &decltype(m_results)::value_type::first);
    if (found != m_results.end()) {
        const auto result = found->second;
        m_results.erase(found);
        result->complete(value);
    }
    emitChanged(previous);
}

QString Router::location() const
{
    return m_entries.empty() ? QString() : m_entries.back().state.location;
}

QWidget *Router::buildPage(const Entry &entry) const
{
    // Error entries skip the builder. A builder that returns null or throws also ends at the error
    // page, with the reason in errorState.error.
    RouteState errorState = entry.state;
    if (!entry.isError) {
        try {
            if (QWidget *page = entry.builder ? entry.builder(entry.state) : nullptr)
                return page;
            errorState.error = QStringLiteral("No page could be built for ") + entry.state.location;
        } catch (...) {
            errorState.error = exceptionText(std::current_exception());
            qWarning().noquote() << "Router: building the page for" << entry.state.location
                                 << "failed:" << errorState.error;
        }
    }
    if (m_errorPageBuilder)
        return m_errorPageBuilder(errorState);
    return new RouterErrorPage(errorState, m_initialLocation);
}

Router *Router::of(const QWidget *widget)
{
    // Walks up the parent chain to the nearest RouterView, so a widget in nested views gets the
    // innermost router.
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (const auto *view = qobject_cast<const RouterView *>(current))
            return view->router();
    }
    return nullptr;
}

void Router::refresh()
{
    if (!m_started)
        return;
    // Passes the current ticket, so runRefresh can tell whether a navigation started while its
    // hook ran.
    fireAndForget(runRefresh(m_navigationTicket), "router refresh");
}

QCoro::Task<void> Router::navigate(
    QString location, QVariant extra, Mode mode, std::shared_ptr<detail::PageResult> result)
{
    // Each navigation takes a new ticket. An older one that finishes later sees the mismatch and
    // leaves the stack alone.
    const auto ticket = ++m_navigationTicket;
    QPointer<Router> self(this);
    ++m_pendingNavigations;
    // Stored so that a refresh during the hook rechecks where the router is going, not the page
    // still shown.
    m_pendingTarget.emplace(location, extra);

    const Resolution resolution = co_await resolve(location, extra);
    if (!self) {
        if (result)
            result->complete({});
        co_return;
    }
    --m_pendingNavigations;
    if (ticket != m_navigationTicket) {
        // A newer navigation took over while the redirect hook ran.
        if (result)
            result->complete({});
        co_return;
    }
    m_pendingTarget.reset();
    // A push stays a push only if the hook left its location unchanged. A redirected push replaces
    // the stack as go does, and its result completes empty.
    if (mode == Mode::Push && resolution.location == location) {
        applyPush(resolution, extra, std::move(result));
        co_return;
    }
    applyGo(resolution, extra);
    if (result)
        result->complete({});
}

QCoro::Task<void> Router::runRefresh(std::uint64_t ticket)
{
    QPointer<Router> self(this);
    // Rechecks the target of a pending navigation if there is one, else the top page with its
    // extra. An empty stack with nothing pending gives an empty location and nothing to check.
    const auto target = m_pendingTarget
        ? *m_pendingTarget
        : std::pair(location(), m_entries.empty() ? QVariant() : m_entries.back().state.extra);
    if (target.first.isEmpty())
        co_return;
    ++m_pendingNavigations;
    const Resolution resolution = co_await resolve(target.first, target.second);
    if (!self)
        co_return;
    --m_pendingNavigations;
    // A navigation that started meanwhile ran the hook itself; an unchanged target stays as it is.
    if (ticket != m_navigationTicket || (resolution.location == target.first && !m_entries.empty()))
        co_return;
    // A new ticket makes an older navigation still awaiting its hook drop its result instead of
    // overwriting this one.
    ++m_navigationTicket;
    m_pendingTarget.reset();
    applyGo(resolution, target.second);
}

QCoro::Task<Router::Resolution> Router::resolve(QString location, QVariant extra)
{
    QPointer<Router> self(this);
    // Holds the original location and each redirect target in order, for loop detection and the
    // error text.
    QStringList visited {location};
    while (m_redirect) {
        // Copied, so the hook stays alive through the co_await even if setRedirect replaces it
        // meanwhile.
        const Redirect redirect = m_redirect;
        const RouteState target = stateFor(location, extra);
        std::optional<QString> next;
        try {
            next = co_await redirect(target);
        } catch (...) {
            co_return Resolution {
                location, QStringLiteral("Redirect failed: ") + exceptionText(std::current_exception())};
        }
        if (!self)
            co_return Resolution {location, {}};
        // No answer, or the same location, ends the chain. The loop also ends if the hook has been
        // removed.
        if (!next || *next == location)
            break;
        // For example, /a → /b → /a makes visited [/a, /b, /a], and the error reads "/a => /b =>
        // /a".
        const bool loop = visited.contains(*next);
        visited << *next;
        if (loop)
            co_return Resolution {
                *next, QStringLiteral("Redirect loop detected: ") + visited.join(QStringLiteral(" => "))};
        // visited.size() - 1 counts redirects. With the default limit of 5, the sixth redirect
        // gives the error.
        if (visited.size() - 1 > m_redirectLimit) {
            co_return Resolution {*next,
                QStringLiteral("Too many redirects (more than %1): ").arg(m_redirectLimit)
                    + visited.join(QStringLiteral(" => "))};
        }
        location = *next;
    }
    // Only the final location has to exist in the table; intermediate hops need not.
    if (m_matcher.match(location).empty())
        co_return Resolution {location, notFoundMessage(location)};
    co_return Resolution {location, {}};
}

void Router::applyGo(const Resolution &resolution, const QVariant &extra)
{
    if (!resolution.error.isEmpty()) {
        replaceEntries({errorEntry(resolution, extra)});
        return;
    }
    // One entry per matched level that has a builder. Parent levels get their own matched
    // location, so "/student/exam/42" stacks a "/student" page under the exam page.
    const auto matches = m_matcher.match(resolution.location);
    const RouteState leafState = stateFor(resolution.location, extra);
    std::vector<Entry> entries;
    for (std::size_t level = 0; level < matches.size(); ++level) {
        const RouteMatch &match = matches[level];
        if (!match.route->builder)
            continue;
        const bool leaf = level + 1 == matches.size();
        Entry entry;
        entry.state = leafState;
        entry.state.matchedLocation = match.matchedLocation;
        entry.state.fullPath = match.fullPath;
        entry.state.pathParameters = match.pathParameters;
        if (!leaf)
            entry.state.location = match.matchedLocation;
        entry.builder = match.route->builder;
        // A page that stays at the same place in the stack keeps its widget and its state.
        const std::size_t index = entries.size();
        if (index < m_entries.size()) {
            const Entry &old = m_entries[index];
            // An old entry is reused, with its id, only if its template and location are the same
            // and, at the leaf, its extra is equal. Every entry below it must also have been
            // reused. Going from /student/exam/1 to /student/exam/2 keeps the dashboard but makes
            // a new exam entry.
            const bool same = !old.isError && old.state.fullPath == entry.state.fullPath
                && old.state.location == entry.state.location && (!leaf || old.state.extra == extra);
            if (same && (index == 0 || entries.back().id == m_entries[index - 1].id)) {
                entries.push_back(old);
                continue;
            }
        }
        // A new id here means any pending push result of the entry that held this position is
        // completed empty by replaceEntries.
        entry.id = ++m_lastEntryId;
        entries.push_back(std::move(entry));
    }
    replaceEntries(std::move(entries));
}

void Router::applyPush(const Resolution &resolution, const QVariant &extra, std::shared_ptr<detail::PageResult> result)
{
    if (!resolution.error.isEmpty()) {
        pushEntry(errorEntry(resolution, extra), std::move(result));
        return;
    }
    // Reached only without an error, and resolve reports every unmatched location as an error, so
    // matches is not empty. Only the deepest level's builder is used.
    const auto matches = m_matcher.match(resolution.location);
    Entry entry;
    entry.id = ++m_lastEntryId;
    entry.state = stateFor(resolution.location, extra);
    entry.builder = matches.back().route->builder;
    pushEntry(std::move(entry), std::move(result));
}

Router::Entry Router::errorEntry(const Resolution &resolution, const QVariant &extra)
{
    Entry entry;
    entry.id = ++m_lastEntryId;
    entry.state = stateFor(resolution.location, extra);
    entry.state.error = resolution.error;
    entry.isError = true;
    return entry;
}

void Router::pushEntry(Entry entry, std::shared_ptr<detail::PageResult> result)
{
    const QString previous = location();
    if (result)
        m_results.emplace_back(entry.id, std::move(result));
    m_entries.push_back(std::move(entry));
    emitChanged(previous);
}

void Router::replaceEntries(std::vector<Entry> entries)
{
    const QString previous = location();
    m_entries = std::move(entries);
    // Pages that left the stack complete their pushes without a value.
    std::vector<std::shared_ptr<detail::PageResult>> dropped;
    // Results are collected while erasing and completed afterwards, so m_results already holds
    // only live entries when any completion runs.
    std::erase_if(m_results, [&](const auto &pending) {
        const bool kept = std::ranges::any_of(m_entries, [&](const Entry &e) { return e.id == pending.first; });
        if (!kept)
            dropped.push_back(pending.second);
        return !kept;
    });
    for (const auto &result : dropped)
        result->complete({});
    emitChanged(previous);
}

RouteState Router::stateFor(const QString &location, const QVariant &extra) const
{
    RouteState state;
    state.location = location;
    state.extra = extra;
    state.router = const_cast<Router *>(this);
    // Query values are fully decoded; for a repeated key, insert keeps the last value.
    const QUrlQuery query {QUrl(location)};
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        state.queryParameters.insert(key, value);
    const auto matches = m_matcher.match(location);
    // Path data come from the deepest matched level; with no match they stay empty.
    if (!matches.empty()) {
        state.matchedLocation = matches.back().matchedLocation;
        state.fullPath = matches.back().fullPath;
        state.pathParameters = matches.back().pathParameters;
    }
    return state;
}

void Router::emitChanged(const QString &previousLocation)
{
    // stackChanged fires on every stack change; locationChanged only when the top location differs
    // from before.
    emit stackChanged();
    if (location() != previousLocation)
        emit locationChanged(location());
}

} // namespace qmc
