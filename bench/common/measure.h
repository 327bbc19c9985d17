#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

// Timing helpers shared by the benchmarks: every figure they print is a median of several runs.
namespace Measure {

// The middle value (the upper one of the two middles for an even count); 0 for none.
template <typename Container> double median(Container values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `work` `runs` times and returns the median wall time in milliseconds.
template <typename F> double medianMs(int runs, F &&work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(std::move(times));
}

} // namespace Measure
