#pragma once

#include <functional>

namespace qmc {

// A listener registration on a provider; closing it (or destroying the handle) removes the
// listener. An auto-dispose provider left without listeners is dropped one event-loop turn later.
class ProviderSubscription
{
public:
    ProviderSubscription() = default;
    explicit ProviderSubscription(std::function<void()> close);
    ProviderSubscription(ProviderSubscription &&other) noexcept;
    ProviderSubscription &operator=(ProviderSubscription &&other) noexcept;
    ProviderSubscription(const ProviderSubscription &) = delete;
    ProviderSubscription &operator=(const ProviderSubscription &) = delete;
    ~ProviderSubscription();

    [[nodiscard]] bool isActive() const { return static_cast<bool>(m_close); }
    void close();

private:
    std::function<void()> m_close;
};

} // namespace qmc
