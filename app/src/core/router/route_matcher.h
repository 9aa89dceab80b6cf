#pragma once

#include "core/router/route.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace qmc {

// One level of a matched location: the route and what it matched.
struct RouteMatch
{
    const Route *route = nullptr;
    QString matchedLocation;
    QString fullPath;
    QHash<QString, QString> pathParameters;
};

// Finds the chain of nested routes that a location's path matches: the first route in table
// order whose template is a prefix of the path, then its children for the rest. Matching is
// case-sensitive, ignores the query and a trailing slash, and percent-decodes parameters.
class RouteMatcher
{
public:
    explicit RouteMatcher(const std::vector<Route> &routes);

    // Outermost route first; empty when the path matches no route completely.
    [[nodiscard]] std::vector<RouteMatch> match(const QString &location) const;

private:
    bool matchLevel(const std::vector<Route> &routes, const QStringList &parentTemplate, const QStringList &segments,
        const QHash<QString, QString> &parameters, std::vector<RouteMatch> &chain) const;

    const std::vector<Route> &m_routes;
};

} // namespace qmc
