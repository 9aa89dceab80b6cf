/*
 * Completes a push's result once and resumes its awaiting coroutine later from the event loop.
 */
#include "core/router/page_result.h"

#include <QTimer>

#include <utility>

namespace qmc::detail {

void PageResult::complete(const QVariant &value)
{
    if (m_value)
        return;
    m_value = value;
    if (!m_waiter)
        return;
    // The captured self keeps the result alive until the timer fires.
    QTimer::singleShot(0, [self = shared_from_this()] {
        if (auto waiter = std::exchange(self->m_waiter, {}))
            waiter.resume();
    });
}

} // namespace qmc::detail
