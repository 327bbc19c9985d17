#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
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

// Runs the event loop until `done` holds or the time is up; false when the time ran out.
inline bool waitFor(const std::function<bool()> &done, int ms) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer t;
    t.start();
    bool held = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        held = done();
        if (held || t.elapsed() > ms)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    return held;
}

// The peak resident memory of this process since the last resetPeakMemory(), in MB (VmHWM); the
// engine's processes are not counted.
inline double peakMemoryMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}
inline void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace Measure
