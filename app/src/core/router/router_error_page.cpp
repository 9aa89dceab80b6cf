/*
 * Builds the router's fallback page from a RouteState. The heading is chosen from the error text,
 * the error itself is shown as selectable wrapped text, and a Home button asks the router to go to
 * the given location. All three widgets sit centred between two stretches.
 */
#include "core/router/router_error_page.h"

#include "core/router/router.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qmc {

RouterErrorPage::RouterErrorPage(const RouteState &state, QString homeLocation, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("routerErrorPage"));
    // Only an error text that starts with exactly "Page not found" gets the not-found heading; any
    // other text gets the generic one.
    const bool notFound = state.error.startsWith(QStringLiteral("Page not found"));

    auto *title = new QLabel(notFound ? tr("Page Not Found") : tr("This page cannot be shown"), this);
    title->setObjectName(QStringLiteral("routerErrorTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto *message = new QLabel(state.error, this);
    message->setObjectName(QStringLiteral("routerErrorMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *home = new QPushButton(tr("Home"), this);
    home->setObjectName(QStringLiteral("routerErrorHome"));
    home->setAccessibleName(home->text());
    // The lambda captures its own copies of the router handle and the moved location, so it does
    // not rely on `state` after the constructor. With no router, a click does nothing.
    connect(home, &QPushButton::clicked, this, [router = state.router, homeLocation = std::move(homeLocation)] {
        if (router)
            router->go(homeLocation);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
}

RouterErrorPage::~RouterErrorPage() = default;

} // namespace qmc
