#pragma once

#include "core/state/provider_element.h"
#include "core/state/provider_subscription.h"

#include <QObject>

#include <concepts>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace qmc {

class ProviderContainer;

// What every provider kind (Provider, FutureProvider, StreamProvider, NotifierProvider,
// AsyncNotifierProvider, and one member of a family) looks like to the container.
template<class P>
concept ProviderHandle = requires(const P &provider, ProviderContainer &container)
{
    typename P::State;
    typename P::Element;
    {
        provider.key()
        } -> std::convertible_to<const detail::ProviderKey &>;
    {
        provider.createElement(container)
        } -> std::same_as<std::shared_ptr<typename P::Element>>;
};

template<class P>
concept NotifierProviderHandle = ProviderHandle<P> && requires(typename P::Element &element)
{
    element.notifier();
};

// Owns the state of every provider for one run of the app (tests make one per test).
//
// Pages receive the container and read, watch or listen through it:
//
//     container.watch(this, assignedExamsProvider, [this](const AsyncValue<QList<Exam>> &exams) {
//         m_view->show(exams);   // called now and after every change, until `this` is destroyed
//     });
//     container.invalidate(assignedExamsProvider);   // reloads on the next event-loop turn
//     container.notifier(themeControllerProvider)->setThemeMode(ThemeMode::Dark);
//
// A provider's state is created on first use. An auto-dispose provider is dropped one
// event-loop turn after its last listener or watcher went; a keep-alive one stays until the
// container is destroyed. Invalidations are coalesced: however many arrive during one turn,
// the provider rebuilds once, on the next turn (or at once when read before that).
class ProviderContainer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderContainer)

public:
    template<ProviderHandle P>
    using Listener = typename P::Element::Listener;

    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    // The current state, without subscribing.
    template<ProviderHandle P>
    [[nodiscard]] typename P::State read(const P &provider)
    {
        return element(provider)->state();
    }

    // Calls `listener(previous, next)` on every change until the subscription is closed.
    // With `fireImmediately` it is first called with no previous state and the current one.
    template<ProviderHandle P>
    [[nodiscard]] ProviderSubscription listen(const P &provider, Listener<P> listener, bool fireImmediately = false)
    {
        auto target = element(provider);
        const auto id = target->addListener(listener);
        ProviderSubscription subscription([weak = std::weak_ptr(target), id] {
            if (const auto alive = weak.lock())
                alive->removeListener(id);
        });
        if (fireImmediately)
            listener(std::nullopt, target->state());
        return subscription;
    }

    // As above, but the subscription ends when `owner` is destroyed.
    template<ProviderHandle P>
    void listen(QObject *owner, const P &provider, Listener<P> listener, bool fireImmediately = false)
    {
        bindToOwner(owner, listen(provider, std::move(listener), fireImmediately));
    }

    // Calls `onState(state)` now and after every change until `owner` is destroyed.
    template<ProviderHandle P>
    void watch(QObject *owner, const P &provider, std::function<void(const typename P::State &)> onState)
    {
        listen(
            owner, provider,
            [onState = std::move(onState)](const auto &, const typename P::State &next) { onState(next); }, true);
    }

    // Marks the provider for a rebuild on the next event-loop turn; a provider that does not
    // exist (never used, or dropped) is left alone.
    template<ProviderHandle P>
    void invalidate(const P &provider)
    {
        const auto found = m_elements.find(provider.key());
        if (found != m_elements.end())
            found->second->invalidate();
    }

    // The notifier object of a NotifierProvider or AsyncNotifierProvider.
    template<NotifierProviderHandle P>
    [[nodiscard]] auto notifier(const P &provider)
    {
        return element(provider)->notifier();
    }

    // Whether the provider currently has state in this container (tests use it to observe disposal).
    template<ProviderHandle P>
    [[nodiscard]] bool contains(const P &provider) const
    {
        return m_elements.contains(provider.key());
    }

    // The element of `provider`, created and built on first use. Used by Ref and the provider kinds.
    template<ProviderHandle P>
    std::shared_ptr<typename P::Element> element(const P &provider)
    {
        if (m_destroying)
            throw std::logic_error("provider used while its container is being destroyed");
        const auto found = m_elements.find(provider.key());
        if (found != m_elements.end()) {
            auto existing = std::static_pointer_cast<typename P::Element>(found->second);
            existing->refreshIfDirty();
            return existing;
        }
        auto created = provider.createElement(*this);
        m_elements.emplace(provider.key(), created);
        if (created->isAutoDispose())
            scheduleDisposalCheck(created);
        created->refreshIfDirty();
        return created;
    }

    void scheduleRebuild(const std::shared_ptr<ProviderElementBase> &element);
    void scheduleDisposalCheck(const std::shared_ptr<ProviderElementBase> &element);

private:
    void bindToOwner(QObject *owner, ProviderSubscription subscription);
    void scheduleFlush();
    void flush();
    void disposeElement(const std::shared_ptr<ProviderElementBase> &element);

    std::unordered_map<detail::ProviderKey, std::shared_ptr<ProviderElementBase>, detail::ProviderKeyHash> m_elements;
    std::vector<std::weak_ptr<ProviderElementBase>> m_pendingRebuilds;
    std::vector<std::weak_ptr<ProviderElementBase>> m_pendingDisposalChecks;
    bool m_flushScheduled = false;
    bool m_destroying = false;
};

} // namespace qmc
