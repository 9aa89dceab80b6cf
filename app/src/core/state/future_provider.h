#pragma once

#include "core/state/async_provider_element.h"
#include "core/state/async_value.h"
#include "core/state/body_element.h"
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
class FutureProvider : public detail::ProviderDefinition<FutureProvider<T>, std::function<QCoro::Task<T>(Ref &)>>
{
    using Base = detail::ProviderDefinition<FutureProvider<T>, std::function<QCoro::Task<T>(Ref &)>>;

public:
    using State = AsyncValue<T>;
    using typename Base::Body;
    template<class A>
    using FamilyBody = std::function<QCoro::Task<T>(Ref &, const A &)>;

    class Element final : public detail::BodyElement<AsyncProviderElement<T>, Body>
    {
    public:
        using detail::BodyElement<AsyncProviderElement<T>, Body>::BodyElement;

    private:
        void startBuild() override
        {
            this->publishOutcome([body = this->body(), ref = this->currentRef()]() mutable { return body(ref); });
        }
    };

    using Base::Base;
};

} // namespace qmc
