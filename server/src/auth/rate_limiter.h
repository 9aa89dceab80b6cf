#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace qmc::server {

// Sliding-window limits kept in memory, keyed by whatever the caller chooses (a client
// address, an e-mail address). Thread-safe.
class RateLimiter
{
public:
    using Clock = std::chrono::steady_clock;

    // Records an attempt under `key` and says whether it is within `limit` per `window`.
    bool allow(const std::string &key, int limit, std::chrono::seconds window);
    // For "once per interval" limits: 0 when allowed now (and records it), else the seconds to wait.
    int secondsUntilAllowed(const std::string &key, std::chrono::seconds interval);

    // Tests move time forward instead of sleeping.
    void advanceForTesting(std::chrono::seconds by) { m_offset += by; }

private:
    Clock::time_point now() const { return Clock::now() + m_offset; }
    void prune(Clock::time_point now);

    std::mutex m_mutex;
    std::map<std::string, std::deque<Clock::time_point>> m_attempts;
    std::map<std::string, Clock::time_point> m_last;
    Clock::duration m_offset {};
    Clock::time_point m_lastPrune {};
};

} // namespace qmc::server
