#pragma once

#include "core/state/exception_text.h"

#include <qcoro/qcorotask.h>

namespace qmc {

namespace detail {
template<class T>
QCoro::Task<void> awaitAndLog(QCoro::Task<T> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logUnhandledException(what, std::current_exception());
    }
}
} // namespace detail

// Lets a started task run on without an owner; its failure is logged instead of lost.
//     fireAndForget(controller->submit(), "exam submission");
// `what` must be a string literal (it is read after the task finishes).
template<class T>
void fireAndForget(QCoro::Task<T> &&task, const char *what = "background task")
{
    detail::awaitAndLog(std::move(task), what);
}

} // namespace qmc
