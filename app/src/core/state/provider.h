#pragma once

#include "core/state/family.h"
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
class Provider : public detail::ProviderDefinition<std::function<T(Ref &)>>
{
    using Base = detail::ProviderDefinition<std::function<T(Ref &)>>;

public:
    using State = T;
    using typename Base::Body;
    template<class A>
    using FamilyBody = std::function<T(Ref &, const A &)>;

    class Element final : public ProviderElement<T>
    {
    public:
        Element(ProviderContainer &container, const Provider &provider)
            : ProviderElement<T>(container, provider.key(), provider.isAutoDispose()), m_body(provider.body())
        { }

    private:
        void runBuild() override
        {
            Ref ref(this->weak_from_this(), this->generation(), &this->container());
            try {
                this->setState(m_body(ref));
            } catch (...) {
                this->setBuildError(std::current_exception());
            }
        }

        Body m_body;
    };

    // A kept-alive provider: its value lives until the container goes.
    explicit Provider(Body body) : Base(std::move(body), false) { }
    // Dropped one event-loop turn after nothing watches or listens to it any more.
    static Provider autoDispose(Body body) { return Provider(std::move(body), true); }

    template<FamilyArgument A>
    static Family<Provider, A> family(FamilyBody<A> body)
    {
        return Family<Provider, A>(std::move(body), false);
    }
    template<FamilyArgument A>
    static Family<Provider, A> autoDisposeFamily(FamilyBody<A> body)
    {
        return Family<Provider, A>(std::move(body), true);
    }

    [[nodiscard]] std::shared_ptr<Element> createElement(ProviderContainer &container) const
    {
        return std::make_shared<Element>(container, *this);
    }

    // Used by Family.
    Provider(detail::FamilyMemberTag, detail::ProviderKey key, Body body, bool autoDispose)
        : Base(std::move(key), std::move(body), autoDispose)
    { }
    template<class A>
    static Body bindArgument(FamilyBody<A> body, A argument)
    {
        return [body = std::move(body), argument = std::move(argument)](Ref &ref) {
            return body(ref, argument);
        };
    }

private:
    Provider(Body body, bool autoDispose) : Base(std::move(body), autoDispose) { }
};

} // namespace qmc
