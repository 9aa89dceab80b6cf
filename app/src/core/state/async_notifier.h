#pragma once

#include "core/state/async_value.h"
#include "core/state/family.h"
#include "core/state/provider_container.h"
#include "core/state/provider_definition.h"
#include "core/state/ref.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qmc {

template<class N>
class AsyncNotifierProvider;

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
// A notifier that only reports the status of its operations uses T = std::monostate.
// After a co_await the provider may have been dropped: setState() is then ignored and
// mounted() is false.
template<class T>
class AsyncNotifier : public std::enable_shared_from_this<AsyncNotifier<T>>
{
public:
    using Value = T;
    using State = AsyncValue<T>;

    AsyncNotifier() = default;
    AsyncNotifier(const AsyncNotifier &) = delete;
    AsyncNotifier &operator=(const AsyncNotifier &) = delete;
    virtual ~AsyncNotifier() = default;

    virtual QCoro::Task<T> build() = 0;

protected:
    [[nodiscard]] Ref &ref()
    {
        if (!m_ref)
            throw std::logic_error("notifier used before its provider was built");
        return *m_ref;
    }
    [[nodiscard]] bool mounted() const { return openElement() != nullptr; }

    // The current state; loading when the provider was dropped.
    [[nodiscard]] State state() const
    {
        const auto element = openElement();
        return element && element->currentState() ? *element->currentState() : State::loading();
    }
    // Loading and error keep the current data (see AsyncValue::copyWithPrevious).
    void setState(State next)
    {
        const auto element = openElement();
        if (!element)
            return;
        const auto &current = element->currentState();
        element->setState(current ? next.copyWithPrevious(*current) : std::move(next));
    }

private:
    template<class>
    friend class AsyncNotifierProvider;

    [[nodiscard]] std::shared_ptr<ProviderElement<State>> openElement() const
    {
        auto element = m_element.lock();
        return element && !element->isDisposed() ? element : nullptr;
    }

    std::weak_ptr<ProviderElement<State>> m_element;
    std::optional<Ref> m_ref;
};

template<class N>
class AsyncNotifierProvider : public detail::ProviderDefinition<std::function<std::shared_ptr<N>()>>
{
    using Base = detail::ProviderDefinition<std::function<std::shared_ptr<N>()>>;

public:
    using Value = typename N::Value;
    using State = AsyncValue<Value>;
    using typename Base::Body;
    template<class A>
    using FamilyBody = std::function<std::shared_ptr<N>(const A &)>;

    class Element final : public ProviderElement<State>
    {
    public:
        Element(ProviderContainer &container, const AsyncNotifierProvider &provider)
            : ProviderElement<State>(container, provider.key(), provider.isAutoDispose()), m_factory(provider.body())
        { }

        [[nodiscard]] std::shared_ptr<N> notifier()
        {
            this->refreshIfDirty();
            return m_notifier;
        }

    private:
        void runBuild() override
        {
            const auto &previous = this->currentState();
            this->setState(previous ? State::loading().copyWithPrevious(*previous) : State::loading());
            try {
                if (!m_notifier) {
                    m_notifier = m_factory();
                    m_notifier->m_element = std::static_pointer_cast<ProviderElement<State>>(this->shared_from_this());
                }
                m_notifier->m_ref.emplace(this->weak_from_this(), this->generation(), &this->container());
            } catch (...) {
                this->setState(State::fromException(std::current_exception()));
                return;
            }
            compute(std::static_pointer_cast<Element>(this->shared_from_this()), this->generation(), m_notifier);
        }

        // Holds the notifier for as long as its build() runs.
        static QCoro::Task<void> compute(
            std::weak_ptr<Element> weak, std::uint64_t generation, std::shared_ptr<N> notifier)
        {
            State outcome;
            try {
                outcome = State::data(co_await notifier->build());
            } catch (...) {
                outcome = State::fromException(std::current_exception());
            }
            const auto self = weak.lock();
            if (!self || self->isDisposed() || self->generation() != generation)
                co_return;
            const auto &previous = self->currentState();
            self->setState(previous ? outcome.copyWithPrevious(*previous) : outcome);
        }

        void dropState() override
        {
            ProviderElement<State>::dropState();
            m_notifier.reset();
        }

        Body m_factory;
        std::shared_ptr<N> m_notifier;
    };

    AsyncNotifierProvider() : Base(defaultFactory(), false) { }
    explicit AsyncNotifierProvider(Body factory) : Base(std::move(factory), false) { }
    static AsyncNotifierProvider autoDispose(Body factory = defaultFactory())
    {
        return AsyncNotifierProvider(std::move(factory), true);
    }

    template<FamilyArgument A>
    static Family<AsyncNotifierProvider, A> family(FamilyBody<A> factory)
    {
        return Family<AsyncNotifierProvider, A>(std::move(factory), false);
    }
    template<FamilyArgument A>
    static Family<AsyncNotifierProvider, A> autoDisposeFamily(FamilyBody<A> factory)
    {
        return Family<AsyncNotifierProvider, A>(std::move(factory), true);
    }

    [[nodiscard]] std::shared_ptr<Element> createElement(ProviderContainer &container) const
    {
        return std::make_shared<Element>(container, *this);
    }

    // Used by Family.
    AsyncNotifierProvider(detail::FamilyMemberTag, detail::ProviderKey key, Body factory, bool autoDispose)
        : Base(std::move(key), std::move(factory), autoDispose)
    { }
    template<class A>
    static Body bindArgument(FamilyBody<A> factory, A argument)
    {
        return [factory = std::move(factory), argument = std::move(argument)] {
            return factory(argument);
        };
    }

private:
    AsyncNotifierProvider(Body factory, bool autoDispose) : Base(std::move(factory), autoDispose) { }
    static Body defaultFactory()
    {
        return [] {
            return std::make_shared<N>();
        };
    }
};

} // namespace qmc
