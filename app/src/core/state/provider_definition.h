#pragma once

#include "core/state/family.h"
#include "core/state/provider_key.h"

#include <memory>
#include <utility>

namespace qmc {

class ProviderContainer;
class Ref;

namespace detail {

// Shared part of every provider kind (Derived): the body (or notifier factory), whether the
// provider is auto-dispose, its identity, and the ways to declare one. Copies of a provider are
// the same provider; a family hands out handles whose identity is the family plus the argument.
//
// Derived supplies `Element` (constructed from the container and the provider) and
// `FamilyBody<A>` (the body of a family, which also receives the argument).
template<class Derived, class BodyT>
class ProviderDefinition
{
public:
    using Body = BodyT;

    // A kept-alive provider: its value lives until the container goes.
    explicit ProviderDefinition(Body body) : ProviderDefinition(DefinitionTag {}, std::move(body), false) { }
    // Used by the static functions below and by the kinds' own constructors.
    ProviderDefinition(DefinitionTag, Body body, bool autoDispose)
        : m_shared(std::make_shared<const Shared>(Shared {std::move(body), autoDispose})), m_key {
                                                                                               m_shared.get(), nullptr}
    { }
    // Used by Family for one of its members.
    ProviderDefinition(DefinitionTag, ProviderKey key, Body body, bool autoDispose)
        : m_shared(std::make_shared<const Shared>(Shared {std::move(body), autoDispose})), m_key(std::move(key))
    { }

    [[nodiscard]] const ProviderKey &key() const { return m_key; }
    [[nodiscard]] bool isAutoDispose() const { return m_shared->autoDispose; }
    [[nodiscard]] const Body &body() const { return m_shared->body; }

    // Dropped one event-loop turn after nothing watches or listens to it any more.
    static Derived autoDispose(Body body) { return Derived(DefinitionTag {}, std::move(body), true); }

    // D only defers naming Derived's members until a call, when Derived is complete.
    template<FamilyArgument A, class D = Derived>
    static Family<D, A> family(typename D::template FamilyBody<A> body)
    {
        return Family<D, A>(std::move(body), false);
    }
    template<FamilyArgument A, class D = Derived>
    static Family<D, A> autoDisposeFamily(typename D::template FamilyBody<A> body)
    {
        return Family<D, A>(std::move(body), true);
    }

    // Deduced, because Derived (and its Element) is incomplete where this class is instantiated.
    [[nodiscard]] auto createElement(ProviderContainer &container) const
    {
        return std::make_shared<typename Derived::Element>(container, static_cast<const Derived &>(*this));
    }

    // Used by Family: a family body receives the argument right after the Ref, ahead of
    // anything else the kind passes (a stream's sink).
    template<class A, class D = Derived>
    static Body bindArgument(typename D::template FamilyBody<A> body, A argument)
    {
        return [body = std::move(body), argument = std::move(argument)]<class... Rest>(Ref &ref, Rest... rest) {
            return body(ref, argument, std::move(rest)...);
        };
    }

private:
    struct Shared
    {
        Body body;
        bool autoDispose = false;
    };

    std::shared_ptr<const Shared> m_shared;
    ProviderKey m_key;
};

} // namespace detail
} // namespace qmc
