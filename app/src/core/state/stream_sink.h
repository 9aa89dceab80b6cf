#pragma once

#include "core/state/async_provider_element.h"
#include "core/state/async_value.h"

#include <cstdint>
#include <memory>

namespace qmc {

// Where a StreamProvider body delivers its events. A sink belongs to one build: once the
// provider rebuilds or is dropped, the sink is closed and whatever is still sent is ignored,
// so a late event of an old subscription can never overwrite newer state.
template<class T>
class StreamSink
{
public:
    StreamSink(std::weak_ptr<ProviderElement<AsyncValue<T>>> element, std::uint64_t generation)
        : m_element(std::move(element)), m_generation(generation)
    { }

    void add(T value) const
    {
        if (const auto element = openElement())
            element->setState(AsyncValue<T>::data(std::move(value)));
    }

    // The stream failed; the provider keeps its last data alongside the error.
    void addError(std::exception_ptr error) const { addError(AsyncValue<T>::fromException(std::move(error))); }
    void addError(const QString &error) const { addError(AsyncValue<T>::error(error)); }

    [[nodiscard]] bool isClosed() const { return openElement() == nullptr; }

private:
    void addError(AsyncValue<T> error) const
    {
        if (const auto element = openElement())
            detail::setKeepingPrevious(*element, std::move(error));
    }

    [[nodiscard]] std::shared_ptr<ProviderElement<AsyncValue<T>>> openElement() const
    {
        auto element = m_element.lock();
        return element && element->isCurrent(m_generation) ? element : nullptr;
    }

    std::weak_ptr<ProviderElement<AsyncValue<T>>> m_element;
    std::uint64_t m_generation = 0;
};

} // namespace qmc
