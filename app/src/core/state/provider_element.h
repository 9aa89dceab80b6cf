#pragma once

#include "core/state/exception_text.h"
#include "core/state/provider_key.h"

#include <QtGlobal>

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qmc {

class ProviderContainer;
class Ref;

// The live instance of one provider inside a container: its state, its listeners, the
// providers it watched during its last build and the providers that watch it. Elements are
// created and owned by ProviderContainer; pages never see them.
class ProviderElementBase : public std::enable_shared_from_this<ProviderElementBase>
{
    Q_DISABLE_COPY_MOVE(ProviderElementBase)

public:
    ProviderElementBase(ProviderContainer &container, detail::ProviderKey key, bool autoDispose);
    virtual ~ProviderElementBase();

    [[nodiscard]] const detail::ProviderKey &key() const { return m_key; }
    [[nodiscard]] bool isAutoDispose() const { return m_autoDispose; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] bool isDirty() const { return m_dirty; }
    // Bumped by every rebuild and by disposal; results of an older build are dropped.
    [[nodiscard]] std::uint64_t generation() const { return m_generation; }
    // Whether the build of that generation is still the live one.
    [[nodiscard]] bool isCurrent(std::uint64_t generation) const { return !m_disposed && m_generation == generation; }
    [[nodiscard]] ProviderContainer &container() const { return *m_container; }

    // Builds the element if it never was or was invalidated (after refreshing its own dirty
    // dependencies first, so that one change rebuilds a chain once).
    void refreshIfDirty();
    // Marks the element for a rebuild on the next event-loop turn.
    void invalidate();

    // Dependency edges, added by Ref::watch during a build and removed by the next build.
    void addDependency(const std::shared_ptr<ProviderElementBase> &dependency);
    // Runs when the current build is superseded (rebuild) or the element is disposed.
    void addBuildCleanup(std::function<void()> cleanup);

    [[nodiscard]] bool isUnused() const { return listenerCount() == 0 && m_dependents.empty(); }
    // Called by the container only.
    void dispose();

protected:
    // The Ref that the body (or notifier) of the current build works through.
    [[nodiscard]] Ref currentRef();

    virtual void runBuild() = 0;
    virtual void dropState() = 0;
    [[nodiscard]] virtual std::size_t listenerCount() const = 0;

    // The element's value changed: everything that watched it rebuilds.
    void invalidateDependents();
    // A listener went away: an unused auto-dispose element is dropped one turn later.
    void listenerRemoved();

private:
    void rebuild();
    void teardownBuild();

    ProviderContainer *m_container = nullptr;
    detail::ProviderKey m_key;
    bool m_autoDispose = false;
    bool m_built = false;
    bool m_dirty = false;
    bool m_building = false;
    bool m_disposed = false;
    std::uint64_t m_generation = 0;
    std::vector<std::shared_ptr<ProviderElementBase>> m_dependencies;
    std::vector<ProviderElementBase *> m_dependents;
    std::vector<std::function<void()>> m_cleanups;
};

// An element whose state is an S. Listeners receive the previous state (none on the first
// call) and the new one. When S has == an assignment of an equal state notifies nobody.
template<class S>
class ProviderElement : public ProviderElementBase
{
public:
    using State = S;
    using Listener = std::function<void(const std::optional<S> &previous, const S &next)>;

    using ProviderElementBase::ProviderElementBase;

    // The current state, built on demand; rethrows what a synchronous body threw.
    [[nodiscard]] S state()
    {
        refreshIfDirty();
        if (m_buildError)
            std::rethrow_exception(m_buildError);
        return *m_state;
    }
    [[nodiscard]] const std::optional<S> &currentState() const { return m_state; }

    std::uint64_t addListener(Listener listener)
    {
        const auto id = ++m_lastListenerId;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(std::uint64_t id)
    {
        if (m_listeners.erase(id) > 0)
            listenerRemoved();
    }

    void setState(S next)
    {
        std::optional<S> previous = std::move(m_state);
        m_state = std::move(next);
        m_buildError = nullptr;
        if constexpr (std::equality_comparable<S>) {
            if (previous && *previous == *m_state)
                return;
        }
        notifyListeners(previous);
        invalidateDependents();
    }

protected:
    void setBuildError(std::exception_ptr error)
    {
        m_state.reset();
        m_buildError = std::move(error);
        logUnhandledException("provider build", m_buildError);
    }

    void dropState() override
    {
        m_state.reset();
        m_buildError = nullptr;
    }
    [[nodiscard]] std::size_t listenerCount() const override { return m_listeners.size(); }

private:
    void notifyListeners(const std::optional<S> &previous)
    {
        // A listener may add or remove listeners (its own included) while we iterate.
        std::vector<std::uint64_t> ids;
        ids.reserve(m_listeners.size());
        for (const auto &entry : m_listeners)
            ids.push_back(entry.first);
        const S next = *m_state;
        for (const auto id : ids) {
            const auto found = m_listeners.find(id);
            if (found == m_listeners.end())
                continue;
            const Listener listener = found->second;
            try {
                listener(previous, next);
            } catch (...) {
                logUnhandledException("provider listener", std::current_exception());
            }
        }
    }

    std::optional<S> m_state;
    std::exception_ptr m_buildError;
    std::map<std::uint64_t, Listener> m_listeners;
    std::uint64_t m_lastListenerId = 0;
};

} // namespace qmc
