/*
 * Move-only handle that runs its close function at most once: on close(), on destruction, or
 * before being overwritten by move assignment. A moved-from or default handle holds no function,
 * so closing it does nothing.
 */
#include "core/state/provider_subscription.h"

#include <utility>

namespace qmc {

ProviderSubscription::ProviderSubscription(std::function<void()> close) : m_close(std::move(close))
{ }

ProviderSubscription::ProviderSubscription(ProviderSubscription &&other) noexcept
    : m_close(std::exchange(other.m_close, {}))
{ }

ProviderSubscription &ProviderSubscription::operator=(ProviderSubscription &&other) noexcept
{
    if (this != &other) {
        close();
        m_close = std::exchange(other.m_close, {});
    }
    return *this;
}

ProviderSubscription::~ProviderSubscription()
{
    close();
}

void ProviderSubscription::close()
{
    if (auto close = std::exchange(m_close, {}))
        close();
}

} // namespace qmc
