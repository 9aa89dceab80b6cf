#pragma once

#include "core/state/async_value.h"
#include "core/state/family.h"
#include "core/state/provider_container.h"
#include "core/state/provider_definition.h"
#include "core/state/ref.h"
#include "core/state/stream_sink.h"

#include <qcoro/qcorotask.h>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

namespace qmc {

namespace detail {
// Runs a stream body that may or may not be a coroutine; its failure reaches the caller's co_await.
template<class F, class... Args>
QCoro::Task<void> invokeStreamBody(F body, Args... args)
{
    if constexpr (std::is_void_v<std::invoke_result_t<F &, Args...>>)
        body(args...);
    else
        co_await body(args...);
}
} // namespace detail

// A value fed by events. The body subscribes to its source, delivers values through the
// StreamSink and releases the source in ref.onDispose; the state is loading until the first
// event, then the latest value (or an error that keeps the latest value).
//
//     inline const auto notificationsProvider = StreamProvider<QList<NotificationModel>>::autoDispose(
//         [](Ref &ref, StreamSink<QList<NotificationModel>> sink) {
//             auto *feed = ref.read(studentRepositoryProvider)->notificationsFeed();   // a QObject
//             QObject::connect(feed, &NotificationFeed::changed, feed, [sink](const auto &list) { sink.add(list); });
//             QObject::connect(feed, &NotificationFeed::failed, feed, [sink](const QString &e) { sink.addError(e); });
//             ref.onDispose([feed] { feed->deleteLater(); });
//         });
//
// The body may also be a coroutine (returning QCoro::Task<void>) that awaits before it
// subscribes; a failure of the body becomes the error state.
template<class T>
class StreamProvider : public detail::ProviderDefinition<std::function<QCoro::Task<void>(Ref &, StreamSink<T>)>>
{
    using Base = detail::ProviderDefinition<std::function<QCoro::Task<void>(Ref &, StreamSink<T>)>>;

public:
    using State = AsyncValue<T>;
    using Sink = StreamSink<T>;
    using typename Base::Body;
    template<class A>
    using FamilyBody = std::function<QCoro::Task<void>(Ref &, const A &, Sink)>;

    class Element final : public ProviderElement<State>
    {
    public:
        Element(ProviderContainer &container, const StreamProvider &provider)
            : ProviderElement<State>(container, provider.key(), provider.isAutoDispose()), m_body(provider.body())
        { }

    private:
        void runBuild() override
        {
            const auto &previous = this->currentState();
            this->setState(previous ? State::loading().copyWithPrevious(*previous) : State::loading());
            const auto generation = this->generation();
            std::weak_ptr<ProviderElement<State>> weak
                = std::static_pointer_cast<ProviderElement<State>>(this->shared_from_this());
            run(weak, generation, m_body, Ref(this->weak_from_this(), generation, &this->container()));
        }

        static QCoro::Task<void> run(
            std::weak_ptr<ProviderElement<State>> weak, std::uint64_t generation, Body body, Ref ref)
        {
            const Sink sink(weak, generation);
            try {
                co_await body(ref, sink);
            } catch (...) {
                sink.addError(std::current_exception());
            }
        }

        Body m_body;
    };

    template<class F>
    requires std::invocable<F &, Ref &, Sink>
    explicit StreamProvider(F body) : Base(wrap(std::move(body)), false) { }
    template<class F>
    static StreamProvider autoDispose(F body)
    {
        return StreamProvider(wrap(std::move(body)), true);
    }

    template<FamilyArgument A, class F>
    static Family<StreamProvider, A> family(F body)
    {
        return Family<StreamProvider, A>(wrapFamily<A>(std::move(body)), false);
    }
    template<FamilyArgument A, class F>
    static Family<StreamProvider, A> autoDisposeFamily(F body)
    {
        return Family<StreamProvider, A>(wrapFamily<A>(std::move(body)), true);
    }

    [[nodiscard]] std::shared_ptr<Element> createElement(ProviderContainer &container) const
    {
        return std::make_shared<Element>(container, *this);
    }

    // Used by Family.
    StreamProvider(detail::FamilyMemberTag, detail::ProviderKey key, Body body, bool autoDispose)
        : Base(std::move(key), std::move(body), autoDispose)
    { }
    template<class A>
    static Body bindArgument(FamilyBody<A> body, A argument)
    {
        return [body = std::move(body), argument = std::move(argument)](Ref &ref, Sink sink) {
            return body(ref, argument, std::move(sink));
        };
    }

private:
    StreamProvider(Body body, bool autoDispose) : Base(std::move(body), autoDispose) { }

    template<class F>
    static Body wrap(F body)
    {
        return [body = std::move(body)](Ref &ref, Sink sink) {
            return detail::invokeStreamBody<F, Ref &, Sink>(body, ref, std::move(sink));
        };
    }
    template<class A, class F>
    static FamilyBody<A> wrapFamily(F body)
    {
        return [body = std::move(body)](Ref &ref, const A &argument, Sink sink) {
            return detail::invokeStreamBody<F, Ref &, const A &, Sink>(body, ref, argument, std::move(sink));
        };
    }
};

} // namespace qmc
