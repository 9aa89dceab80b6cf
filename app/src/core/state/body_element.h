#pragma once

#include "core/state/provider_key.h"

#include <utility>

namespace qmc {

class ProviderContainer;

namespace detail {

// An element (ElementBase: ProviderElement or AsyncProviderElement) that keeps the body of the
// provider it was made for: the function it builds with, or the factory of its notifier.
template<class ElementBase, class Body>
class BodyElement : public ElementBase
{
public:
    template<class P>
    BodyElement(ProviderContainer &container, const P &provider)
        : ElementBase(container, provider.key(), provider.isAutoDispose()), m_body(provider.body())
    { }

protected:
    [[nodiscard]] const Body &body() const { return m_body; }

private:
    Body m_body;
};

} // namespace detail
} // namespace qmc
