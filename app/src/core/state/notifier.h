#pragma once

#include "core/state/notifier_base.h"
#include "core/state/notifier_element.h"
#include "core/state/notifier_provider_definition.h"
#include "core/state/provider_container.h"
#include "core/state/ref.h"

#include <stdexcept>

namespace qmc {

// A synchronous state with methods that change it. The notifier object lives as long as its
// provider: build() runs again on a rebuild (on the same object), a new object is made after
// the provider was dropped.
//
//     class StudentTab : public Notifier<int>
//     {
//     public:
//         int build() override { return 0; }
//         void select(int index) { setState(index); }
//     };
//     inline const auto studentTabProvider = NotifierProvider<StudentTab>::autoDispose();
//     container.notifier(studentTabProvider)->select(2);
template<class S>
class Notifier : public detail::NotifierBase<S>
{
public:
    using State = S;

    virtual S build() = 0;

protected:
    [[nodiscard]] S state() const
    {
        const auto element = this->openElement();
        if (!element || !element->currentState())
            throw std::logic_error("notifier state read while it has none");
        return *element->currentState();
    }
    // Ignored once the provider was dropped.
    void setState(S next)
    {
        if (const auto element = this->openElement())
            element->setState(std::move(next));
    }
};

template<class N>
class NotifierProvider : public detail::NotifierProviderDefinition<NotifierProvider<N>, N>
{
    using Base = detail::NotifierProviderDefinition<NotifierProvider<N>, N>;

public:
    using State = typename N::State;

    class Element final : public detail::NotifierElement<N, ProviderElement<State>>
    {
    public:
        using detail::NotifierElement<N, ProviderElement<State>>::NotifierElement;

    private:
        void runBuild() override
        {
            try {
                this->setState(this->bindNotifier()->build());
            } catch (...) {
                this->setBuildError(std::current_exception());
            }
        }
    };

    using Base::Base;
};

} // namespace qmc
