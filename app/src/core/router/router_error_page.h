#pragma once

#include "core/router/route_state.h"

#include <QWidget>

namespace qmc {

// The router's default error page: a heading, the reason (which names the location) and a
// "Home" button that goes to the router's initial location.
// Object names: "routerErrorTitle", "routerErrorMessage", "routerErrorHome".
class RouterErrorPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouterErrorPage)

public:
    RouterErrorPage(const RouteState &state, QString homeLocation, QWidget *parent = nullptr);
    ~RouterErrorPage() override;
};

} // namespace qmc
