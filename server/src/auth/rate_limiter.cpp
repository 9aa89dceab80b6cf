/*
 * Keeps two in-memory records under one mutex: a deque of attempt times per key for sliding-window
 * counts, and a last-allowed time per key for once-per-interval limits. Both public calls prune
 * stale keys before they answer.
 */
#include "auth/rate_limiter.h"

namespace qmc::server {

void RateLimiter::prune(Clock::time_point current)
{
    // Pruning runs at most every five minutes and drops keys idle for more than an hour. A limit
    // whose window or interval is an hour or shorter would ignore those entries anyway.
    if (current - m_lastPrune < std::chrono::minutes(5))
        return;
    m_lastPrune = current;
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        if (it->second.empty() || current - it->second.back() > std::chrono::hours(1))
            it = m_attempts.erase(it);
        else
            ++it;
    }
    for (auto it = m_last.begin(); it != m_last.end();) {
        if (current - it->second > std::chrono::hours(1))
            it = m_last.erase(it);
        else
            ++it;
    }
}

bool RateLimiter::allow(const std::string &key, int limit, std::chrono::seconds window)
{
    std::lock_guard lock(m_mutex);
    auto current = now();
    prune(current);
    auto &attempts = m_attempts[key];
    // Only attempts younger than `window` count. A refused attempt is not recorded, so repeated
    // refusals do not push the window forward.
    while (!attempts.empty() && current - attempts.front() >= window)
        attempts.pop_front();
    if (static_cast<int>(attempts.size()) >= limit)
        return false;
    attempts.push_back(current);
    return true;
}

int RateLimiter::secondsUntilAllowed(const std::string &key, std::chrono::seconds interval)
{
    std::lock_guard lock(m_mutex);
    auto current = now();
    prune(current);
    auto it = m_last.find(key);
    if (it != m_last.end() && current - it->second < interval) {
        auto left = std::chrono::duration_cast<std::chrono::seconds>(interval - (current - it->second));
        // Example: with an interval of 60 s and the last allowed call 59.4 s ago, 0.6 s truncates
        // to 0 and the +1 makes it 1. A blocked caller therefore never sees 0.
        return std::max<int>(1, static_cast<int>(left.count()) + 1);
    }
    m_last[key] = current;
    return 0;
}

} // namespace qmc::server
