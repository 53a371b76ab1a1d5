// How the benchmarks print what they measured: one line a quantity, the same shape everywhere.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// The value below which this fraction of the values lie: 0.5 the median, 1 the largest.
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * double(values.size())))];
}

// "what  n=..  median .. ms  p95 .. ms  min ..  max .."
inline void PrintFigures(const char* what, const std::vector<double>& ms)
{
    if (ms.empty()) {
        std::printf("%-58s nothing measured\n", what);
        return;
    }
    std::printf("%-58s n=%-5zu median %10.4f ms  p95 %10.4f ms  min %10.4f  max %10.4f\n", what, ms.size(),
                Percentile(ms, 0.5), Percentile(ms, 0.95), Percentile(ms, 0), Percentile(ms, 1));
}

} // namespace bench
