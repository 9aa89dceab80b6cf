#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_element.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace qmc {

namespace detail {
// Loading and error keep the data the element already had (see AsyncValue::copyWithPrevious),
// so a reload or a failure never blanks a page that showed data.
template<class T>
void setKeepingPrevious(ProviderElement<AsyncValue<T>> &element, AsyncValue<T> next)
{
    const auto &previous = element.currentState();
    element.setState(previous ? next.copyWithPrevious(*previous) : std::move(next));
}
} // namespace detail

// The element of a provider whose state is an AsyncValue<T> produced by a coroutine or by
// events: FutureProvider, StreamProvider and AsyncNotifierProvider.
template<class T>
class AsyncProviderElement : public ProviderElement<AsyncValue<T>>
{
public:
    using ProviderElement<AsyncValue<T>>::ProviderElement;

protected:
    // Starts the computation (or subscription) of the current build; loading is already set.
    virtual void startBuild() = 0;

    // The task that computes a build's value, with everything it needs bound in: the body and
    // the Ref it is given, or the notifier whose build() it is.
    using Start = std::function<QCoro::Task<T>()>;

    // Runs `start()` and publishes its value or error, unless this build was superseded by a
    // rebuild or the provider was dropped in the meantime.
    void publishOutcome(Start start)
    {
        publish(std::static_pointer_cast<AsyncProviderElement>(this->shared_from_this()), this->generation(),
            std::move(start));
    }

private:
    // Every build starts as loading, still showing the data of the build before.
    void runBuild() final
    {
        detail::setKeepingPrevious(*this, AsyncValue<T>::loading());
        startBuild();
    }

    // `start` is a parameter, so it lives in this frame for the whole computation: what it bound
    // (the body, a family argument, the Ref, the notifier) outlives the task it starts. It is a
    // std::function rather than a template so that the frame holds no closure type of a caller.
    static QCoro::Task<void> publish(std::weak_ptr<AsyncProviderElement> weak, std::uint64_t generation, Start start)
    {
        AsyncValue<T> outcome;
        try {
            outcome = AsyncValue<T>::data(co_await start());
        } catch (...) {
            outcome = AsyncValue<T>::fromException(std::current_exception());
        }
        const auto self = weak.lock();
        if (!self || !self->isCurrent(generation))
            co_return;
        detail::setKeepingPrevious<T>(*self, std::move(outcome));
    }
};

} // namespace qmc
