#pragma once

#include "core/state/provider_element.h"
#include "core/state/ref.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace qmc::detail {

template<class N, class ElementBase>
class NotifierElement;

// What Notifier and AsyncNotifier share: the element their state lives in (an element whose
// state is S) and the Ref of its current build. The element binds both on every build.
template<class S>
class NotifierBase
{
public:
    NotifierBase() = default;
    NotifierBase(const NotifierBase &) = delete;
    NotifierBase &operator=(const NotifierBase &) = delete;
    virtual ~NotifierBase() = default;

protected:
    // The Ref of the current build.
    [[nodiscard]] Ref &ref()
    {
        if (!m_ref)
            throw std::logic_error("notifier used before its provider was built");
        return *m_ref;
    }
    [[nodiscard]] bool mounted() const { return openElement() != nullptr; }

    // Null once the provider was dropped: the notifier may outlive it (a running method holds it).
    [[nodiscard]] std::shared_ptr<ProviderElement<S>> openElement() const
    {
        auto element = m_element.lock();
        return element && !element->isDisposed() ? element : nullptr;
    }

private:
    template<class, class>
    friend class NotifierElement;

    std::weak_ptr<ProviderElement<S>> m_element;
    std::optional<Ref> m_ref;
};

} // namespace qmc::detail
