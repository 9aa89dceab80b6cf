#pragma once

#include "core/state/async_value.h"
#include "core/state/family.h"
#include "core/state/provider_container.h"
#include "core/state/provider_definition.h"
#include "core/state/ref.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace qmc {

// A value computed by a coroutine. Its state is an AsyncValue<T>: loading until the body
// finishes, then data or error. A rebuild goes back to loading but keeps the previous data;
// the result of a build that was superseded in the meantime is dropped.
//
//     inline const auto assignedExamsProvider = FutureProvider<QList<Exam>>::autoDispose(
//         [](Ref &ref) -> QCoro::Task<QList<Exam>> {
//             const auto user = ref.watch(authRepositoryProvider)->currentUser();
//             if (!user)
//                 co_return {};
//             co_return co_await ref.read(studentRepositoryProvider)->getAssignedExams(user->id);
//         });
//
// Coroutine rules: the body must not capture (take what it needs as parameters, as the family
// argument above); `ref` stays valid for the whole body, but after a co_await the provider may
// have been rebuilt or dropped (ref.mounted() tells).
template<class T>
class FutureProvider : public detail::ProviderDefinition<std::function<QCoro::Task<T>(Ref &)>>
{
    using Base = detail::ProviderDefinition<std::function<QCoro::Task<T>(Ref &)>>;

public:
    using State = AsyncValue<T>;
    using typename Base::Body;
    template<class A>
    using FamilyBody = std::function<QCoro::Task<T>(Ref &, const A &)>;

    class Element final : public ProviderElement<State>
    {
    public:
        Element(ProviderContainer &container, const FutureProvider &provider)
            : ProviderElement<State>(container, provider.key(), provider.isAutoDispose()), m_body(provider.body())
        { }

    private:
        void runBuild() override
        {
            const auto &previous = this->currentState();
            this->setState(previous ? State::loading().copyWithPrevious(*previous) : State::loading());
            compute(std::static_pointer_cast<Element>(this->shared_from_this()), this->generation(), m_body,
                Ref(this->weak_from_this(), this->generation(), &this->container()));
        }

        // Parameters are copies that live in this frame for the whole computation: the body,
        // any argument it bound and the Ref it is given all outlive the body's own coroutine.
        static QCoro::Task<void> compute(std::weak_ptr<Element> weak, std::uint64_t generation, Body body, Ref ref)
        {
            State outcome;
            try {
                outcome = State::data(co_await body(ref));
            } catch (...) {
                outcome = State::fromException(std::current_exception());
            }
            const auto self = weak.lock();
            if (!self || self->isDisposed() || self->generation() != generation)
                co_return;
            const auto &previous = self->currentState();
            self->setState(previous ? outcome.copyWithPrevious(*previous) : outcome);
        }

        Body m_body;
    };

    explicit FutureProvider(Body body) : Base(std::move(body), false) { }
    static FutureProvider autoDispose(Body body) { return FutureProvider(std::move(body), true); }

    template<FamilyArgument A>
    static Family<FutureProvider, A> family(FamilyBody<A> body)
    {
        return Family<FutureProvider, A>(std::move(body), false);
    }
    template<FamilyArgument A>
    static Family<FutureProvider, A> autoDisposeFamily(FamilyBody<A> body)
    {
        return Family<FutureProvider, A>(std::move(body), true);
    }

    [[nodiscard]] std::shared_ptr<Element> createElement(ProviderContainer &container) const
    {
        return std::make_shared<Element>(container, *this);
    }

    // Used by Family.
    FutureProvider(detail::FamilyMemberTag, detail::ProviderKey key, Body body, bool autoDispose)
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
    FutureProvider(Body body, bool autoDispose) : Base(std::move(body), autoDispose) { }
};

} // namespace qmc
