/*
 * Matches request paths against registered templates. Templates and paths are both cut into
 * non-empty segments, and routes are tried in registration order. The first route whose segments,
 * upgrade kind and method all fit wins, and its template parameters are captured.
 */
#include "http/router.h"

namespace qmc::server {
namespace {

// Empty segments are dropped, so "/exams//7/" gives ["exams", "7"] and "/" gives no segments.
std::vector<std::string> splitPath(const std::string &path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            segments.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return segments;
}

bool matchSegments(
    const std::vector<std::string> &pattern, const std::string &path, std::map<std::string, std::string> &params)
{
    auto segments = splitPath(path);
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        const auto &part = pattern[i];
        bool isParam = part.size() > 2 && part.front() == '{' && part.back() == '}';
        // A "{name*}" segment takes every remaining path segment, rejoined with "/". Template
        // "/files/{path*}" on "/files/a/b" gives path = "a/b", and on "/files" gives an empty
        // value.
        if (isParam && part[part.size() - 2] == '*') {
            std::string rest;
            for (std::size_t j = i; j < segments.size(); ++j)
                rest += (j == i ? "" : "/") + segments[j];
            params[part.substr(1, part.size() - 3)] = rest;
            return true;
        }
        if (i >= segments.size())
            return false;
        if (isParam)
            params[part.substr(1, part.size() - 2)] = segments[i];
        else if (part != segments[i])
            return false;
    }
    // Succeeds only when the path has no segments beyond the template.
    return i == segments.size();
}

} // namespace

void Router::add(http::verb method, const std::string &pathTemplate, Handler handler, std::size_t bodyLimit, Cost cost)
{
    m_routes.push_back(Route {method, splitPath(pathTemplate), std::move(handler), {}, bodyLimit, cost});
}

void Router::addAnyMethod(const std::string &pathTemplate, Handler handler, std::size_t bodyLimit)
{
    m_routes.push_back(Route {std::nullopt, splitPath(pathTemplate), std::move(handler), {}, bodyLimit});
}

void Router::addUpgrade(const std::string &pathTemplate, UpgradeHandler handler)
{
    m_routes.push_back(Route {http::verb::get, splitPath(pathTemplate), {}, std::move(handler), kDefaultBodyLimit});
}

Router::Match Router::find(http::verb method, const std::string &path, bool isUpgrade) const
{
    Match result;
    for (const auto &route : m_routes) {
        std::map<std::string, std::string> params;
        if (!matchSegments(route.segments, path, params))
            continue;
        // Upgrade routes answer only upgrade requests, and plain routes answer only plain ones.
        if (static_cast<bool>(route.upgrade) != isUpgrade)
            continue;
        // A path match with the wrong method is remembered so the caller can tell an unsupported
        // method from an unknown path. Later routes are still tried.
        if (route.method && *route.method != method) {
            result.pathKnown = true;
            continue;
        }
        result.route = &route;
        result.params = std::move(params);
        return result;
    }
    return result;
}

} // namespace qmc::server
