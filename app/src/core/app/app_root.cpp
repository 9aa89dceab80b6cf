/*
 * Builds the root of the widget tree: it owns the provider container and puts AppInitializer,
 * given that container and the start-up services, into a margin-free layout filling the widget.
 */
#include "core/app/app_root.h"

#include "core/app/app_initializer.h"
#include "core/app/startup_services.h"
#include "core/state/provider_container.h"

#include <QVBoxLayout>

namespace qmc {

AppRoot::AppRoot(std::unique_ptr<StartupServices> services, QWidget *parent)
    : QWidget(parent), m_container(std::make_unique<ProviderContainer>())
{
    setObjectName(QStringLiteral("appRoot"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_initializer = new AppInitializer(*m_container, std::move(services), this);
    layout->addWidget(m_initializer);
}

// Without this delete, m_container would be destroyed before ~QWidget deletes the child pages,
// leaving their watches on a container that is gone.
AppRoot::~AppRoot()
{
    // Pages first: their subscriptions end while the container still exists.
    delete m_initializer;
    m_initializer = nullptr;
}

} // namespace qmc
