#pragma once

#include "core/state/provider_container.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

namespace qmc {

// What a provider body (or a notifier) uses to reach other providers. One Ref belongs to one
// build of one provider; once that build is superseded (rebuild) or the provider is dropped,
// the Ref is no longer mounted: watch() then only reads and listen()/onDispose() clean up at once.
//
//     inline const auto gradesProvider = FutureProvider<QList<Grade>>::autoDispose(
//         [](Ref &ref) -> QCoro::Task<QList<Grade>> {
//             const auto auth = ref.watch(authRepositoryProvider);     // rebuild when it changes
//             const auto repository = ref.read(studentRepositoryProvider);  // no dependency
//             co_return co_await repository->grades(auth->currentUserId());
//         });
//
// A Ref is a small value: a coroutine may take it by value and use it after co_await.
class Ref
{
public:
    Ref(std::weak_ptr<ProviderElementBase> element, std::uint64_t generation, ProviderContainer *container);

    // The provider's state; this provider rebuilds whenever it changes.
    template<ProviderHandle P>
    typename P::State watch(const P &provider) const
    {
        auto dependency = container().element(provider);
        if (const auto self = mountedElement())
            self->addDependency(dependency);
        return dependency->state();
    }

    // The provider's state, without a dependency.
    template<ProviderHandle P>
    typename P::State read(const P &provider) const
    {
        return container().read(provider);
    }

    // Calls `listener(previous, next)` on every change of `provider` until this build ends.
    template<ProviderHandle P>
    void listen(const P &provider, typename P::Element::Listener listener, bool fireImmediately = false) const
    {
        if (!mounted())
            return;
        auto subscription = std::make_shared<ProviderSubscription>(
            container().listen(provider, std::move(listener), fireImmediately));
        addCleanup([subscription] { subscription->close(); });
    }

    template<NotifierProviderHandle P>
    auto notifier(const P &provider) const
    {
        return container().notifier(provider);
    }

    template<ProviderHandle P>
    void invalidate(const P &provider) const
    {
        container().invalidate(provider);
    }
    // Rebuilds this provider on the next event-loop turn.
    void invalidateSelf() const;

    // Runs `callback` when this build ends: before a rebuild, or when the provider is dropped.
    // Registered after that point, it runs at once.
    void onDispose(std::function<void()> callback) const;

    // False once this build was superseded or the provider was dropped.
    [[nodiscard]] bool mounted() const { return mountedElement() != nullptr; }

    // Throws std::logic_error when the container is gone.
    [[nodiscard]] ProviderContainer &container() const;

private:
    [[nodiscard]] std::shared_ptr<ProviderElementBase> mountedElement() const;
    void addCleanup(std::function<void()> cleanup) const;

    std::weak_ptr<ProviderElementBase> m_element;
    std::uint64_t m_generation = 0;
    QPointer<ProviderContainer> m_container;
};

} // namespace qmc
