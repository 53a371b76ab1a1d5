// How the benchmarks print a series of times: the median, the 90th and 95th percentiles and the
// extremes, in milliseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The value that this fraction of the series lies at or below.
inline double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

inline void Print(const char* what, const std::vector<double>& ms)
{
    if (ms.empty()) {
        std::printf("%-58s no figures\n", what);
        return;
    }
    std::printf("%-58s n=%-5zu median %9.4f ms  p90 %9.4f  p95 %9.4f  min %9.4f  max %9.4f\n",
                what, ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 0.95),
                Percentile(ms, 0), Percentile(ms, 1));
}

} // namespace bench
