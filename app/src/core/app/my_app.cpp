/*
 * Builds the main app: a margin-free vertical layout holding one routed view, and an offline
 * banner outside the layout, placed by hand over the top edge. Three container watches drive it.
 * routerProvider replaces the routed view, themeControllerProvider reapplies the theme, and
 * networkStatusProvider shows or hides the banner. Resizes place the banner again so it keeps the
 * full width.
 */
#include "core/app/my_app.h"

#include "core/backend/backend.h"
#include "core/common/widgets/no_internet_widget.h"
#include "core/providers/network_status.h"
#include "core/router/app_router.h"
#include "core/router/router.h"
#include "core/router/router_view.h"
#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"

#include <QVBoxLayout>

namespace qmc {

MyApp::MyApp(ProviderContainer &container, QWidget *parent) : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("myApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The routed pages; without a backend (never after start-up) the frame shows an empty page.
    if (Backend::isInitialized()) {
        m_container.watch(this, routerProvider,
            [this](const std::shared_ptr<Router> &router) { setRoutedView(new RouterView(router.get())); });
    } else {
        // Only when no backend exists; in that case routerProvider is never watched.
        auto *emptyPage = new QWidget(this);
        emptyPage->setAutoFillBackground(true);
        setRoutedView(emptyPage);
    }

    // Created after the routed view, so the first setRoutedView call finds m_banner still null,
    // hence the null check there.
    m_banner = new NoInternetWidget(this);
    m_banner->setObjectName(QStringLiteral("noInternetBanner"));
    m_banner->hide();

    m_container.watch(this, themeControllerProvider, [this](const AsyncValue<ThemeMode> &) { applyTheme(); });
    // No report yet, or an error, counts as online.
    m_container.watch(this, networkStatusProvider,
        [this](const AsyncValue<bool> &online) { setOffline(!NetworkStatus::isOnline(online)); });
}

MyApp::~MyApp() = default;

void MyApp::setRoutedView(QWidget *view)
{
    // Passing the current view does nothing. Otherwise the old view is deleted, even when the new
    // one is null.
    if (view == m_routedView)
        return;
    delete m_routedView;
    m_routedView = view;
    if (view) {
        view->setParent(this);
        layout()->addWidget(view);
        view->show();
    }
    // Keeps the banner above the newly added view.
    if (m_banner)
        m_banner->raise();
}

bool MyApp::isOfflineBannerShown() const
{
    return m_banner && !m_banner->isHidden();
}

void MyApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBanner();
}

void MyApp::applyTheme()
{
    const AsyncValue<ThemeMode> mode = m_container.read(themeControllerProvider);
    ThemeApplier::instance().apply(AppTheme::forMode(mode.valueOr(ThemeMode::Light)));
}

void MyApp::setOffline(bool offline)
{
    m_banner->setVisible(offline);
    if (offline) {
        placeBanner();
        m_banner->raise();
    }
}

void MyApp::placeBanner()
{
    // Full width, the banner's preferred height, pinned to the top-left corner.
    m_banner->setGeometry(0, 0, width(), m_banner->sizeHint().height());
}

} // namespace qmc
