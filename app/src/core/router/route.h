#pragma once

#include "core/router/route_state.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace qmc {

// Builds the page of a route. The router's view takes ownership of the widget. A builder may
// throw (for example when a required extra object is missing): the error page shows instead.
using PageBuilder = std::function<QWidget *(const RouteState &state)>;

// One entry of the route table. Top-level paths are absolute ("/student"); child paths are
// relative to their parent ("exam/:examId" under "/student" is "/student/exam/:examId").
// A segment that starts with ':' is a path parameter.
//
//     std::vector<Route> routes{
//         {.path = "/login", .builder = [](const RouteState &) { return new LoginScreen; }},
//         {.path = "/student",
//          .builder = [](const RouteState &) { return new StudentDashboardScreen; },
//          .routes = {{.path = "exam/:examId", .builder = [](const RouteState &s) {
//                          return new ExamScreen(s.pathParameter("examId")); }}}},
//     };
struct Route
{
    QString path;
    PageBuilder builder;
    std::vector<Route> routes;
};

} // namespace qmc
