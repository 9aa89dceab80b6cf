#pragma once

#include "core/state/body_element.h"
#include "core/state/provider_element.h"
#include "core/state/ref.h"

#include <functional>
#include <memory>

namespace qmc::detail {

// The element of a notifier provider: it owns the notifier object made by the provider's factory.
// The object survives rebuilds (build() runs again on it) and goes with the element's state, so
// a provider that was dropped and used again starts from a fresh object. ElementBase is the
// element the state lives in (ProviderElement or AsyncProviderElement).
template<class N, class ElementBase>
class NotifierElement : public BodyElement<ElementBase, std::function<std::shared_ptr<N>()>>
{
public:
    using BodyElement<ElementBase, std::function<std::shared_ptr<N>()>>::BodyElement;

    [[nodiscard]] std::shared_ptr<N> notifier()
    {
        this->refreshIfDirty();
        return m_notifier;
    }

protected:
    // The notifier, bound to this element and to the Ref of the build that is starting; made on
    // first use. Throws what the factory throws.
    [[nodiscard]] const std::shared_ptr<N> &bindNotifier()
    {
        if (!m_notifier) {
            m_notifier = this->body()();
            m_notifier->m_element = std::static_pointer_cast<ElementBase>(this->shared_from_this());
        }
        m_notifier->m_ref.emplace(this->currentRef());
        return m_notifier;
    }

    void dropState() override
    {
        ElementBase::dropState();
        m_notifier.reset();
    }

private:
    std::shared_ptr<N> m_notifier;
};

} // namespace qmc::detail
