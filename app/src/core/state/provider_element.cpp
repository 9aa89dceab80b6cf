/*
 * Implements the lifecycle of a provider element: lazy building through refreshIfDirty,
 * invalidation that queues one rebuild with the container, dependency edges kept in both
 * directions, build cleanups and disposal. Every rebuild and every disposal first tears down the
 * previous build (cleanups, then outgoing edges) and bumps the generation, so Refs and sinks
 * handed to the old build stop acting on the element.
 */
#include "core/state/provider_element.h"

#include "core/state/provider_container.h"
#include "core/state/ref.h"

#include <algorithm>
#include <stdexcept>

namespace qmc {

namespace {

// Keeps m_building honest when a build throws.
class BuildingFlag
{
public:
    // Sets the flag for the whole scope, and the destructor clears it even when the build throws.
    explicit BuildingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BuildingFlag() { m_flag = false; }
    BuildingFlag(const BuildingFlag &) = delete;
    BuildingFlag &operator=(const BuildingFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

ProviderElementBase::ProviderElementBase(ProviderContainer &container, detail::ProviderKey key, bool autoDispose)
    : m_container(&container), m_key(std::move(key)), m_autoDispose(autoDispose)
{ }

ProviderElementBase::~ProviderElementBase() = default;

void ProviderElementBase::refreshIfDirty()
{
    if (m_disposed)
        throw std::logic_error("provider used after it was disposed");
    if (m_built && !m_dirty)
        return;
    // Reaching a building element again means a watch cycle led back to it.
    if (m_building)
        throw std::logic_error("provider depends on itself");
    if (m_built) {
        // Rebuild dirty dependencies first: when they change they would dirty us again.
        const auto dependencies = m_dependencies;
        for (const auto &dependency : dependencies) {
            if (!dependency->m_disposed)
                dependency->refreshIfDirty();
        }
    }
    rebuild();
}

void ProviderElementBase::invalidate()
{
    // An already dirty element is already queued, so repeated invalidations schedule one rebuild.
    if (m_disposed || m_dirty)
        return;
    m_dirty = true;
    m_container->scheduleRebuild(shared_from_this());
}

void ProviderElementBase::addDependency(const std::shared_ptr<ProviderElementBase> &dependency)
{
    // Self-edges and duplicate edges are skipped, so each dependent appears once in a dependency's
    // list.
    if (dependency.get() == this || std::ranges::find(m_dependencies, dependency) != m_dependencies.end())
        return;
    m_dependencies.push_back(dependency);
    dependency->m_dependents.push_back(this);
}

void ProviderElementBase::addBuildCleanup(std::function<void()> cleanup)
{
    m_cleanups.push_back(std::move(cleanup));
}

void ProviderElementBase::dispose()
{
    if (m_disposed)
        return;
    // Cleanups run before the flag is set, while the last build's Ref still counts as mounted.
    teardownBuild();
    m_disposed = true;
    // Bumped even though the element is disposed, so any saved generation no longer matches.
    ++m_generation;
    dropState();
}

Ref ProviderElementBase::currentRef()
{
    return Ref(weak_from_this(), m_generation, m_container);
}

void ProviderElementBase::invalidateDependents()
{
    const auto dependents = m_dependents;
    for (auto *dependent : dependents)
        dependent->invalidate();
}

void ProviderElementBase::listenerRemoved()
{
    if (m_autoDispose && !m_disposed && isUnused())
        m_container->scheduleDisposalCheck(shared_from_this());
}

void ProviderElementBase::rebuild()
{
    // m_dirty is cleared before runBuild, so an invalidation raised during the build queues
    // another rebuild.
    BuildingFlag building(m_building);
    teardownBuild();
    // Incremented before runBuild so that currentRef() hands the new build the new generation.
    ++m_generation;
    m_dirty = false;
    runBuild();
    m_built = true;
}

void ProviderElementBase::teardownBuild()
{
    // Takes the list first so each cleanup runs once; a throwing cleanup is logged and the rest
    // still run.
    auto cleanups = std::exchange(m_cleanups, {});
    for (auto &cleanup : cleanups) {
        try {
            cleanup();
        } catch (...) {
            logUnhandledException("provider dispose callback", std::current_exception());
        }
    }
    auto dependencies = std::exchange(m_dependencies, {});
    for (const auto &dependency : dependencies) {
        std::erase(dependency->m_dependents, this);
        // A dependency that only this build kept alive may now be unused, so it gets a deferred
        // disposal check.
        if (dependency->m_autoDispose && !dependency->m_disposed && dependency->isUnused())
            m_container->scheduleDisposalCheck(dependency);
    }
}

} // namespace qmc
