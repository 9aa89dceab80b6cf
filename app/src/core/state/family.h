#pragma once

#include "core/state/provider_key.h"

#include <memory>
#include <utility>

namespace qmc {

// A provider per argument value: `examDetailsProvider(examId)` is a provider of its own kind
// (here a FutureProvider<Exam>); equal arguments give the same provider.
//
//     inline const auto examDetailsProvider = FutureProvider<Exam>::autoDisposeFamily<QString>(
//         [](Ref &ref, QString examId) -> QCoro::Task<Exam> {
//             co_return co_await ref.read(examRepositoryProvider)->getExamDetails(examId);
//         });
//     container.read(examDetailsProvider(examId));
template<class P, FamilyArgument A>
class Family
{
public:
    using FamilyBody = typename P::template FamilyBody<A>;

    Family(FamilyBody body, bool autoDispose)
        : m_shared(std::make_shared<const Shared>(Shared {std::move(body), autoDispose}))
    { }

    [[nodiscard]] P operator()(A argument) const
    {
        detail::ProviderKey key {m_shared.get(), std::make_shared<const detail::FamilyArg<A>>(argument)};
        return P(detail::DefinitionTag {}, std::move(key),
            P::template bindArgument<A>(m_shared->body, std::move(argument)), m_shared->autoDispose);
    }

private:
    struct Shared
    {
        FamilyBody body;
        bool autoDispose = false;
    };

    std::shared_ptr<const Shared> m_shared;
};

} // namespace qmc
