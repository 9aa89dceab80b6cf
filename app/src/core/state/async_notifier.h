#pragma once

#include "core/state/async_provider_element.h"
#include "core/state/async_value.h"
#include "core/state/notifier_base.h"
#include "core/state/notifier_element.h"
#include "core/state/notifier_provider_definition.h"
#include "core/state/provider_container.h"
#include "core/state/ref.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace qmc {

// An asynchronously built state (AsyncValue<T>) with methods that change it.
//
//     class ThemeController : public AsyncNotifier<ThemeMode>
//     {
//     public:
//         QCoro::Task<ThemeMode> build() override { co_return readStoredMode(); }
//         QCoro::Task<void> setThemeMode(ThemeMode mode)
//         {
//             const auto self = shared_from_this();   // keeps this object alive across co_await
//             setState(AsyncValue<ThemeMode>::loading());
//             setState(co_await AsyncValue<ThemeMode>::guard(storeMode(mode)));
//         }
//     };
//     inline const auto themeControllerProvider = AsyncNotifierProvider<ThemeController>::autoDispose();
//
// A notifier that only reports the status of its operations uses an empty struct as T.
// After a co_await the provider may have been dropped: setState() is then ignored and
// mounted() is false.
template<class T>
class AsyncNotifier : public detail::NotifierBase<AsyncValue<T>>, public std::enable_shared_from_this<AsyncNotifier<T>>
{
public:
    using Value = T;
    using State = AsyncValue<T>;

    virtual QCoro::Task<T> build() = 0;

protected:
    // The current state; loading when the provider was dropped.
    [[nodiscard]] State state() const
    {
        const auto element = this->openElement();
        return element && element->currentState() ? *element->currentState() : State::loading();
    }
    // Loading and error keep the current data (see AsyncValue::copyWithPrevious).
    void setState(State next)
    {
        if (const auto element = this->openElement())
            detail::setKeepingPrevious(*element, std::move(next));
    }
};

template<class N>
class AsyncNotifierProvider : public detail::NotifierProviderDefinition<AsyncNotifierProvider<N>, N>
{
    using Base = detail::NotifierProviderDefinition<AsyncNotifierProvider<N>, N>;

public:
    using Value = typename N::Value;
    using State = AsyncValue<Value>;

    class Element final : public detail::NotifierElement<N, AsyncProviderElement<Value>>
    {
    public:
        using detail::NotifierElement<N, AsyncProviderElement<Value>>::NotifierElement;

    private:
        void startBuild() override
        {
            std::shared_ptr<N> notifier;
            try {
                notifier = this->bindNotifier();
            } catch (...) {
                this->setState(State::fromException(std::current_exception()));
                return;
            }
            // Holds the notifier for as long as its build() runs.
            this->publishOutcome([notifier] { return notifier->build(); });
        }
    };

    using Base::Base;
};

} // namespace qmc
