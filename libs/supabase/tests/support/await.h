#pragma once

#include <supabase/query_builder.h>

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace qmc::testing {

namespace detail {

struct AwaitState
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
};

template<typename T, typename Result>
QCoro::Task<> capture(QCoro::Task<T> task, AwaitState &state, Result &result)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            result = co_await task;
    } catch (...) {
        state.error = std::current_exception();
    }
    state.done = true;
    state.loop.quit();
}

} // namespace detail

// Runs the event loop until the task finishes; returns its value or rethrows its exception.
// (QCoro::waitFor of QCoro 0.8 never returns when the task throws.)
template<typename T>
T await(QCoro::Task<T> task)
{
    detail::AwaitState state;
    if constexpr (std::is_void_v<T>) {
        bool unused = false;
        auto runner = detail::capture(std::move(task), state, unused);
        if (!state.done)
            state.loop.exec();
        if (state.error)
            std::rethrow_exception(state.error);
    } else {
        std::optional<T> result;
        auto runner = detail::capture(std::move(task), state, result);
        if (!state.done)
            state.loop.exec();
        if (state.error)
            std::rethrow_exception(state.error);
        return std::move(*result);
    }
}

// A REST builder awaited as the rows it returns.
inline QJsonArray await(const supabase::QueryBuilder &query)
{
    return await(query.execute());
}

} // namespace qmc::testing
