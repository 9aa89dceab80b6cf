#include "core/state/provider_container.h"

#include <QMetaObject>

namespace qmc {

ProviderContainer::ProviderContainer(QObject *parent) : QObject(parent)
{ }

ProviderContainer::~ProviderContainer()
{
    m_destroying = true;
    // Every element runs its dispose callbacks; keep them alive until all have, since
    // dependents still point at their dependencies while tearing down.
    std::vector<std::shared_ptr<ProviderElementBase>> elements;
    elements.reserve(m_elements.size());
    for (const auto &entry : m_elements)
        elements.push_back(entry.second);
    for (const auto &element : elements)
        element->dispose();
    m_elements.clear();
}

void ProviderContainer::scheduleRebuild(const std::shared_ptr<ProviderElementBase> &element)
{
    if (m_destroying)
        return;
    m_pendingRebuilds.push_back(element);
    scheduleFlush();
}

void ProviderContainer::scheduleDisposalCheck(const std::shared_ptr<ProviderElementBase> &element)
{
    if (m_destroying)
        return;
    m_pendingDisposalChecks.push_back(element);
    scheduleFlush();
}

void ProviderContainer::bindToOwner(QObject *owner, ProviderSubscription subscription)
{
    auto shared = std::make_shared<ProviderSubscription>(std::move(subscription));
    // The connection dies with either side: with the owner the subscription closes; with the
    // container the elements are gone already and closing does nothing.
    connect(owner, &QObject::destroyed, this, [shared] { shared->close(); });
}

void ProviderContainer::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &ProviderContainer::flush, Qt::QueuedConnection);
}

void ProviderContainer::flush()
{
    m_flushScheduled = false;
    // Rebuilds first: one rebuild can dirty its watchers, which rebuild in the same turn.
    while (!m_pendingRebuilds.empty()) {
        const auto pending = std::exchange(m_pendingRebuilds, {});
        for (const auto &weak : pending) {
            const auto element = weak.lock();
            if (!element || element->isDisposed() || !element->isDirty())
                continue;
            // Nobody looks at an unused provider: it rebuilds when next read, or is dropped.
            if (element->isUnused()) {
                if (element->isAutoDispose())
                    m_pendingDisposalChecks.push_back(element);
                continue;
            }
            try {
                element->refreshIfDirty();
            } catch (...) {
                logUnhandledException("provider rebuild", std::current_exception());
            }
        }
    }
    // Dropping one provider can leave its dependencies unused: they go in the same turn.
    while (!m_pendingDisposalChecks.empty()) {
        const auto pending = std::exchange(m_pendingDisposalChecks, {});
        for (const auto &weak : pending) {
            const auto element = weak.lock();
            if (element && !element->isDisposed() && element->isAutoDispose() && element->isUnused())
                disposeElement(element);
        }
    }
}

void ProviderContainer::disposeElement(const std::shared_ptr<ProviderElementBase> &element)
{
    const auto found = m_elements.find(element->key());
    if (found != m_elements.end() && found->second == element)
        m_elements.erase(found);
    element->dispose();
}

} // namespace qmc
