#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace qmc {

class Router;

// What a page builder and the redirect hook learn about a location.
struct RouteState
{
    // The whole location as navigated to, query included ("/student/exam/42?from=card").
    QString location;
    // The part of the path that this route level matched ("/student" for the dashboard under an exam).
    QString matchedLocation;
    // The route's full path template ("/student/exam/:examId"); empty when nothing matched.
    QString fullPath;
    QHash<QString, QString> pathParameters;
    QHash<QString, QString> queryParameters;
    // The object the navigating page handed over (a record, a map, ...); invalid when none.
    QVariant extra;
    // Set only for the error page: why the location could not be shown.
    QString error;
    QPointer<Router> router;

    [[nodiscard]] QString pathParameter(const QString &name) const { return pathParameters.value(name); }
};

} // namespace qmc
