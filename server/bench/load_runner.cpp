/*
 * Drives a closed-loop HTTP load test. runLoad starts one thread per connection, and each thread
 * owns its own BenchHttp client. An atomic start flag releases all threads together, and they send
 * requests back to back until a stop flag is set after the requested duration. Each thread then
 * merges its latency list into a shared one under a mutex. percentile picks p50 and p99 from the
 * merged samples with a partial sort, and LoadResult::summary formats the totals.
 */
#include "load_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace qmc::bench {

std::string LoadResult::summary() const
{
    // 160 bytes holds the fixed text plus numbers of the widths given; snprintf truncates rather
    // than overflows if a figure is wider.
    char text[160];
    std::snprintf(text, sizeof text, "%9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  (%zu requests, %zu errors)", perSecond(),
        p50Ms, p99Ms, requests, errors);
    return text;
}

// Takes the samples by value so nth_element reorders its own copy and the caller's vector keeps
// its order.
double percentile(std::vector<double> samples, double fraction)
{
    // An empty set would make size() - 1 wrap around, so it returns 0 first.
    if (samples.empty())
        return 0;
    // The index truncates toward zero: with 200 samples and 0.99, 0.99 × 199 = 197.01 gives index
    // 197, the 198th smallest value.
    const auto index = static_cast<std::size_t>(fraction * (samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + index, samples.end());
    return samples[index];
}

LoadResult runLoad(unsigned short port, int connections, std::chrono::milliseconds duration,
    const std::function<bool(BenchHttp &, int connection)> &call)
{
    // go holds every thread until all are created and the clock has started, so no connection gets
    // a head start; stop ends the loops after the duration.
    std::atomic<bool> go = false;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::vector<double> latencies;
    std::size_t errors = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        // Captures everything by reference but c by value, so each thread keeps its own connection
        // number.
        threads.emplace_back([&, c] {
            BenchHttp client(port);
            // Each thread gathers its samples and error count without locking and merges them once
            // at the end, which keeps the mutex out of the timed loop.
            std::vector<double> mine;
            std::size_t failed = 0;
            while (!go)
                std::this_thread::yield();
            // A request already in flight when stop is set still finishes and is counted, so the
            // run can last slightly longer than duration.
            while (!stop) {
                const auto start = std::chrono::steady_clock::now();
                const bool ok = call(client, c);
                const auto end = std::chrono::steady_clock::now();
                mine.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                failed += !ok;
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
            errors += failed;
        });
    }
    // Timing starts before go is set and ends after every join, so the rate covers the whole run
    // including the last in-flight requests.
    const auto start = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(duration);
    stop = true;
    for (auto &thread : threads)
        thread.join();
    LoadResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.requests = latencies.size();
    result.errors = errors;
    result.p50Ms = percentile(latencies, 0.50);
    result.p99Ms = percentile(latencies, 0.99);
    return result;
}

} // namespace qmc::bench
