#pragma once

#include "core/state/body_element.h"
#include "core/state/provider_container.h"
#include "core/state/provider_definition.h"
#include "core/state/ref.h"

#include <functional>
#include <memory>

namespace qmc {

// A synchronously computed value, recomputed when a provider it watches changes or when it
// is invalidated. Reading a provider whose body threw rethrows that error.
//
//     inline const auto examRepositoryProvider = Provider<std::shared_ptr<ExamRepository>>::autoDispose(
//         [](Ref &ref) { return std::make_shared<ExamRepository>(ref.watch(backendClientProvider)); });
//     inline const auto settingsProvider = Provider<InstallSettings>([](Ref &) { return InstallSettings::load(); });
template<class T>
class Provider : public detail::ProviderDefinition<Provider<T>, std::function<T(Ref &)>>
{
    using Base = detail::ProviderDefinition<Provider<T>, std::function<T(Ref &)>>;

public:
    using State = T;
    using typename Base::Body;
    template<class A>
    using FamilyBody = std::function<T(Ref &, const A &)>;

    class Element final : public detail::BodyElement<ProviderElement<T>, Body>
    {
    public:
        using detail::BodyElement<ProviderElement<T>, Body>::BodyElement;

    private:
        void runBuild() override
        {
            Ref ref = this->currentRef();
            try {
                this->setState(this->body()(ref));
            } catch (...) {
                this->setBuildError(std::current_exception());
            }
        }
    };

    using Base::Base;
};

} // namespace qmc
