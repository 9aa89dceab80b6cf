#pragma once

#include "core/state/async_provider_element.h"
#include "core/state/async_value.h"
#include "core/state/body_element.h"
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
class StreamProvider
    : public detail::ProviderDefinition<StreamProvider<T>, std::function<QCoro::Task<void>(Ref &, StreamSink<T>)>>
{
    using Base = detail::ProviderDefinition<StreamProvider<T>, std::function<QCoro::Task<void>(Ref &, StreamSink<T>)>>;

public:
    using State = AsyncValue<T>;
    using Sink = StreamSink<T>;
    using typename Base::Body;
    template<class A>
    using FamilyBody = std::function<QCoro::Task<void>(Ref &, const A &, Sink)>;

    class Element final : public detail::BodyElement<AsyncProviderElement<T>, Body>
    {
    public:
        using detail::BodyElement<AsyncProviderElement<T>, Body>::BodyElement;

    private:
        void startBuild() override
        {
            std::weak_ptr<ProviderElement<State>> weak
                = std::static_pointer_cast<ProviderElement<State>>(this->shared_from_this());
            run(weak, this->generation(), this->body(), this->currentRef());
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
    };

    // The body may or may not be a coroutine; either way it is stored as one.
    using Base::Base;
    template<class F>
    requires std::invocable<F &, Ref &, Sink>
    explicit StreamProvider(F body) : Base(wrap(std::move(body))) { }
    template<class F>
    static StreamProvider autoDispose(F body)
    {
        return StreamProvider(detail::DefinitionTag {}, wrap(std::move(body)), true);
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

private:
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
