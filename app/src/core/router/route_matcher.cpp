/*
 * Matches a location's path against the nested route table by depth-first search. Each level
 * extends the parent's template segments with the route's own. It then compares the new segments
 * literally or binds ':' parameters, and recurses into children until every segment is used. The
 * chain of matches is built in place and unwound on backtracking.
 */
#include "core/router/route_matcher.h"

#include <QUrl>

namespace qmc {

namespace {

QStringList splitPath(const QString &path)
{
    // SkipEmptyParts drops leading, trailing and doubled slashes, so "/a//b/" and "/a/b" both give
    // [a, b].
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString joinLocation(const QStringList &segments, qsizetype count)
{
    return QLatin1Char('/') + segments.first(count).join(QLatin1Char('/'));
}

} // namespace

RouteMatcher::RouteMatcher(const std::vector<Route> &routes) : m_routes(routes)
{ }

std::vector<RouteMatch> RouteMatcher::match(const QString &location) const
{
    const QUrl url(location);
    // Split the still-encoded path so that an encoded '/' stays inside its segment.
    QStringList segments = splitPath(url.path(QUrl::FullyEncoded));
    std::vector<RouteMatch> chain;
    if (!matchLevel(m_routes, {}, segments, {}, chain))
        chain.clear();
    return chain;
}

bool RouteMatcher::matchLevel(const std::vector<Route> &routes, const QStringList &parentTemplate,
    const QStringList &segments, const QHash<QString, QString> &parameters, std::vector<RouteMatch> &chain) const
{
    for (const Route &route : routes) {
        const QStringList templ = parentTemplate + splitPath(route.path);
        // A template longer than the path can't match. For example "/student/exam/:examId" (3
        // segments) is skipped for "/student" (1).
        if (templ.size() > segments.size())
            continue;
        // An empty template matches only the root.
        if (templ.isEmpty() && !segments.isEmpty() && route.routes.empty())
            continue;
        QHash<QString, QString> matched = parameters;
        bool ok = true;
        // Only the segments this level added are checked. The parent's segments were checked one
        // level up, and the parameters found there arrive through `parameters`.
        for (qsizetype i = parentTemplate.size(); ok && i < templ.size(); ++i) {
            const QString &part = templ.at(i);
            if (part.startsWith(QLatin1Char(':')))
                matched.insert(part.mid(1), QUrl::fromPercentEncoding(segments.at(i).toUtf8()));
            else
                ok = part == QUrl::fromPercentEncoding(segments.at(i).toUtf8());
        }
        if (!ok)
            continue;
        // matchedLocation joins the real, still-encoded segments; fullPath joins the template. For
        // example: "/student/exam/42" and "/student/exam/:examId".
        chain.push_back(RouteMatch {
            &route, joinLocation(segments, templ.size()), QLatin1Char('/') + templ.join(QLatin1Char('/')), matched});
        if (templ.size() == segments.size())
            return true;
        if (matchLevel(route.routes, templ, segments, matched, chain))
            return true;
        // No child consumed the rest of the path, so this match is withdrawn and the next sibling
        // is tried.
        chain.pop_back();
    }
    return false;
}

} // namespace qmc
