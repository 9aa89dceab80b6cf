#pragma once

#include "core/state/provider_definition.h"

#include <functional>
#include <memory>

namespace qmc::detail {

// The definition of NotifierProvider and AsyncNotifierProvider (Derived): the body is a factory
// for the notifier object N, which is default-constructed unless a factory is given.
template<class Derived, class N>
class NotifierProviderDefinition : public ProviderDefinition<Derived, std::function<std::shared_ptr<N>()>>
{
    using Base = ProviderDefinition<Derived, std::function<std::shared_ptr<N>()>>;

public:
    using typename Base::Body;
    // One notifier per argument, made by `factory(argument)`.
    template<class A>
    using FamilyBody = std::function<std::shared_ptr<N>(const A &)>;

    NotifierProviderDefinition() : Base(defaultFactory()) { }
    using Base::Base;

    static Derived autoDispose(Body factory = defaultFactory())
    {
        return Derived(DefinitionTag {}, std::move(factory), true);
    }

    // Used by Family.
    template<class A>
    static Body bindArgument(FamilyBody<A> factory, A argument)
    {
        return [factory = std::move(factory), argument = std::move(argument)] {
            return factory(argument);
        };
    }

private:
    static Body defaultFactory()
    {
        return [] {
            return std::make_shared<N>();
        };
    }
};

} // namespace qmc::detail
