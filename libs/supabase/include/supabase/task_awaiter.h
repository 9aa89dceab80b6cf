#pragma once

#include <QCoro/QCoroTask>

#include <utility>

namespace supabase::detail {

// Lets a builder be co_awaited directly: the awaiter owns the task it waits for, so the task
// lives exactly as long as the co_await expression.
template<typename T>
class TaskAwaiter
{
public:
    explicit TaskAwaiter(QCoro::Task<T> task)
        : m_task(std::move(task)), m_awaiter(std::as_const(m_task).operator co_await())
    { }

    bool await_ready() const noexcept { return m_awaiter.await_ready(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { m_awaiter.await_suspend(awaiting); }
    T await_resume() { return m_awaiter.await_resume(); }

private:
    QCoro::Task<T> m_task;
    decltype(std::declval<const QCoro::Task<T> &>().operator co_await()) m_awaiter;
};

} // namespace supabase::detail
