#pragma once

#include "core/state/family.h"
#include "core/state/provider_container.h"
#include "core/state/provider_definition.h"
#include "core/state/ref.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qmc {

template<class N>
class NotifierProvider;

// A synchronous state with methods that change it. The notifier object lives as long as its
// provider: build() runs again on a rebuild (on the same object), a new object is made after
// the provider was dropped.
//
//     class StudentTab : public Notifier<int>
//     {
//     public:
//         int build() override { return 0; }
//         void select(int index) { setState(index); }
//     };
//     inline const auto studentTabProvider = NotifierProvider<StudentTab>::autoDispose();
//     container.notifier(studentTabProvider)->select(2);
template<class S>
class Notifier
{
public:
    using State = S;

    Notifier() = default;
    Notifier(const Notifier &) = delete;
    Notifier &operator=(const Notifier &) = delete;
    virtual ~Notifier() = default;

    virtual S build() = 0;

protected:
    // The Ref of the current build.
    [[nodiscard]] Ref &ref()
    {
        if (!m_ref)
            throw std::logic_error("notifier used before its provider was built");
        return *m_ref;
    }
    [[nodiscard]] bool mounted() const { return openElement() != nullptr; }

    [[nodiscard]] S state() const
    {
        const auto element = openElement();
        if (!element || !element->currentState())
            throw std::logic_error("notifier state read while it has none");
        return *element->currentState();
    }
    // Ignored once the provider was dropped.
    void setState(S next)
    {
        if (const auto element = openElement())
            element->setState(std::move(next));
    }

private:
    template<class>
    friend class NotifierProvider;

    [[nodiscard]] std::shared_ptr<ProviderElement<S>> openElement() const
    {
        auto element = m_element.lock();
        return element && !element->isDisposed() ? element : nullptr;
    }

    std::weak_ptr<ProviderElement<S>> m_element;
    std::optional<Ref> m_ref;
};

template<class N>
class NotifierProvider : public detail::ProviderDefinition<std::function<std::shared_ptr<N>()>>
{
    using Base = detail::ProviderDefinition<std::function<std::shared_ptr<N>()>>;

public:
    using State = typename N::State;
    using typename Base::Body;
    template<class A>
    using FamilyBody = std::function<std::shared_ptr<N>(const A &)>;

    class Element final : public ProviderElement<State>
    {
    public:
        Element(ProviderContainer &container, const NotifierProvider &provider)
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
            try {
                if (!m_notifier) {
                    m_notifier = m_factory();
                    m_notifier->m_element = std::static_pointer_cast<ProviderElement<State>>(this->shared_from_this());
                }
                m_notifier->m_ref.emplace(this->weak_from_this(), this->generation(), &this->container());
                this->setState(m_notifier->build());
            } catch (...) {
                this->setBuildError(std::current_exception());
            }
        }

        void dropState() override
        {
            ProviderElement<State>::dropState();
            m_notifier.reset();
        }

        Body m_factory;
        std::shared_ptr<N> m_notifier;
    };

    // The notifier is default-constructed unless a factory is given.
    NotifierProvider() : Base(defaultFactory(), false) { }
    explicit NotifierProvider(Body factory) : Base(std::move(factory), false) { }
    static NotifierProvider autoDispose(Body factory = defaultFactory())
    {
        return NotifierProvider(std::move(factory), true);
    }

    // One notifier per argument, made by `factory(argument)`.
    template<FamilyArgument A>
    static Family<NotifierProvider, A> family(FamilyBody<A> factory)
    {
        return Family<NotifierProvider, A>(std::move(factory), false);
    }
    template<FamilyArgument A>
    static Family<NotifierProvider, A> autoDisposeFamily(FamilyBody<A> factory)
    {
        return Family<NotifierProvider, A>(std::move(factory), true);
    }

    [[nodiscard]] std::shared_ptr<Element> createElement(ProviderContainer &container) const
    {
        return std::make_shared<Element>(container, *this);
    }

    // Used by Family.
    NotifierProvider(detail::FamilyMemberTag, detail::ProviderKey key, Body factory, bool autoDispose)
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
    NotifierProvider(Body factory, bool autoDispose) : Base(std::move(factory), autoDispose) { }
    static Body defaultFactory()
    {
        return [] {
            return std::make_shared<N>();
        };
    }
};

} // namespace qmc
