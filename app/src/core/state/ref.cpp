/*
 * Decides whether a Ref's build is still the live one and routes work accordingly: a mounted Ref
 * attaches cleanups to its element, while an unmounted one runs them immediately.
 */
#include "core/state/ref.h"

#include <stdexcept>

namespace qmc {

Ref::Ref(std::weak_ptr<ProviderElementBase> element, std::uint64_t generation, ProviderContainer *container)
    : m_element(std::move(element)), m_generation(generation), m_container(container)
{ }

void Ref::invalidateSelf() const
{
    if (const auto self = mountedElement())
        self->invalidate();
}

void Ref::onDispose(std::function<void()> callback) const
{
    addCleanup(std::move(callback));
}

ProviderContainer &Ref::container() const
{
    // The QPointer becomes null once the container is destroyed.
    if (!m_container)
        throw std::logic_error("provider container is gone");
    return *m_container;
}

std::shared_ptr<ProviderElementBase> Ref::mountedElement() const
{
    auto element = m_element.lock();
    // Mounted only while the element exists and its generation still equals the one captured when
    // this Ref was made.
    return element && element->isCurrent(m_generation) ? element : nullptr;
}

void Ref::addCleanup(std::function<void()> cleanup) const
{
    if (const auto self = mountedElement()) {
        self->addBuildCleanup(std::move(cleanup));
        return;
    }
    // No live build remains to end, so the cleanup runs now; an exception is logged, not
    // propagated.
    try {
        cleanup();
    } catch (...) {
        logUnhandledException("provider dispose callback", std::current_exception());
    }
}

} // namespace qmc
