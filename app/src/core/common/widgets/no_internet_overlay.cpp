/*
 * Creates the banner as a hidden child of the host and subscribes to networkStatusProvider. Going
 * offline sizes the banner across the host's top edge, then shows and raises it; coming back
 * online hides it. An event filter on the host resizes the banner with the host, and keeps it on
 * top while new children arrive.
 */
#include "core/common/widgets/no_internet_overlay.h"

#include "core/common/widgets/no_internet_widget.h"
#include "core/providers/network_status.h"
#include "core/state/provider_container.h"

#include <QEvent>
#include <QWidget>

namespace qmc {

NoInternetOverlay::NoInternetOverlay(ProviderContainer &container, QWidget *host)
    : QObject(host), m_host(host), m_banner(new NoInternetWidget(host))
{
    m_banner->hide();
    host->installEventFilter(this);
    container.watch(this, networkStatusProvider, [this](const AsyncValue<bool> &state) {
        const bool offline = !NetworkStatus::isOnline(state);
        // Skips reports that match the banner's current visibility, so a repeated state neither
        // moves nor re-raises it.
        if (offline == m_banner->isVisible())
            return;
        if (offline) {
            place();
            m_banner->show();
            m_banner->raise();
        } else {
            m_banner->hide();
        }
    });
}

void NoInternetOverlay::place()
{
    // The height comes from the banner's size hint; only the width follows the host.
    m_banner->setGeometry(0, 0, m_host->width(), m_banner->sizeHint().height());
}

bool NoInternetOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::Resize)
            place();
        // Pages added later are stacked above earlier children; keep the banner on top.
        if (event->type() == QEvent::ChildAdded && m_banner->isVisible())
            m_banner->raise();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qmc
