#pragma once

#include "bench_http.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qmc::bench {

struct LoadResult
{
    double seconds = 0;
    std::size_t requests = 0;
    std::size_t errors = 0;
    double p50Ms = 0;
    double p99Ms = 0;

    double perSecond() const { return seconds > 0 ? requests / seconds : 0; }
    std::string summary() const;
};

// Keeps `connections` keep-alive connections busy for `duration`, each on its own thread sending
// one request after the other; `call` makes one request and says whether it succeeded.
LoadResult runLoad(unsigned short port, int connections, std::chrono::milliseconds duration,
    const std::function<bool(BenchHttp &, int connection)> &call);

// Percentile of unsorted samples (milliseconds).
double percentile(std::vector<double> samples, double fraction);

} // namespace qmc::bench
