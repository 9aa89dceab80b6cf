#pragma once

#include <QVariant>

#include <coroutine>
#include <memory>
#include <optional>

namespace qmc::detail {

// The value a pushed page is popped with, awaited by whoever pushed it. The waiting coroutine
// resumes on the next event-loop turn, not inside pop(), so that the popping page has left the
// stack before the pusher's code runs on.
class PageResult : public std::enable_shared_from_this<PageResult>
{
public:
    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<PageResult> result) : m_result(std::move(result)) { }
        [[nodiscard]] bool await_ready() const noexcept { return m_result->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_result->m_waiter = waiter; }
        [[nodiscard]] QVariant await_resume() const { return m_result->m_value.value_or(QVariant()); }

    private:
        std::shared_ptr<PageResult> m_result;
    };

    // The first completion wins; later ones are ignored.
    void complete(const QVariant &value);
    [[nodiscard]] bool isCompleted() const { return m_value.has_value(); }
    [[nodiscard]] Awaiter wait() { return Awaiter(shared_from_this()); }

private:
    std::optional<QVariant> m_value;
    std::coroutine_handle<> m_waiter;
};

} // namespace qmc::detail
