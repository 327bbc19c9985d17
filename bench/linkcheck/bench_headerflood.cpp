// One target whose answer to HEAD opens a header line that never ends (127.0.0.1), beside 12
// good links on another loopback address (127.0.0.2, each answered after 50 ms). Prints, as
// medians of several runs: the check's time against the same 12 links checked alone in the same
// run (the reference), how many of the 12 came back OK, what the process's peak memory gained,
// how long cancel() and the checker's destruction took while the flood ran, and the threads and
// idle processor use the runs left behind.
// Usage: bench_headerflood [RUNS] [TIMEOUT_MS]
#include "common/floodserver.h"
#include "common/linkserver.h"
#include "common/measure.h"
#include "http/linkchecker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int goodLinks = 12;
constexpr int answerDelayMs = 50;

// A number field of /proc/self/status ("VmHWM", "Threads"); 0 when missing.
double statusField(const QByteArray &name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// The process's peak resident memory so far, in MiB.
double peakMiB() {
    return statusField("VmHWM") / 1024;
}

// Processor time of the whole process so far, in ms.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Processor time the process spends over `ms` of an idle event loop, in percent of one core.
double idleCpuPercent(int ms) {
    const double before = cpuMs();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuMs() - before) * 100 / ms;
}

struct Run final {
    double ms = 0;
    int ok = 0;
    QString floodReason;
    QString goodReason; // of a good link that did not come back OK
};

Run check(const QList<QByteArray> &list, int timeoutMs) {
    LinkChecker checker;
    checker.setTimeoutMs(timeoutMs);
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    checker.start(list);
    loop.exec();
    Run run;
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    for (const LinkResult &r : checker.results()) {
        if (r.address.contains("127.0.0.2") && r.verdict == LinkVerdict::Ok)
            ++run.ok;
        else if (r.address.contains("127.0.0.2"))
            run.goodReason = r.reason;
        if (r.address.contains("127.0.0.1"))
            run.floodReason = r.reason;
    }
    return run;
}

// Starts a check, lets the flood run for `afterMs`, then times cancel() and the destruction.
std::pair<double, double> cancelAndClose(const QList<QByteArray> &list, int afterMs) {
    auto checker = std::make_unique<LinkChecker>();
    checker->start(list);
    QEventLoop loop;
    QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
    loop.exec();
    QElapsedTimer clock;
    clock.start();
    checker->cancel();
    const double cancelMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    checker.reset();
    return {cancelMs, double(clock.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int timeoutMs = argc > 2 ? std::max(100, std::atoi(argv[2])) : 3000;
    FloodServer flood(FloodServer::Flood::HeaderLine);
    LinkServer good;
    good.setAnswerDelay(answerDelayMs);
    QList<QByteArray> alone;
    for (int i = 0; i < goodLinks; ++i)
        alone.append(good.url("/ok?" + QByteArray::number(i), "127.0.0.2"));
    const QList<QByteArray> beside = QList<QByteArray>{flood.url("/flood")} + alone;

    std::vector<double> referenceMs, floodMs, okCounts, cancelMs, closeMs;
    QString floodReason;
    QString goodReason;
    const double peakBefore = peakMiB();
    const double threadsBefore = statusField("Threads");
    const double idleBefore = idleCpuPercent(1000);
    for (int i = 0; i < runs; ++i) {
        const Run reference = check(alone, timeoutMs);
        referenceMs.push_back(reference.ms);
        const Run run = check(beside, timeoutMs);
        floodMs.push_back(run.ms);
        okCounts.push_back(run.ok);
        floodReason = run.floodReason;
        if (!run.goodReason.isEmpty())
            goodReason = run.goodReason;
        const auto [cancel, close] = cancelAndClose(beside, timeoutMs / 2);
        cancelMs.push_back(cancel);
        closeMs.push_back(close);
    }
    const double reference = Measure::median(referenceMs);
    const double withFlood = Measure::median(floodMs);
    std::printf("%d good links (answer after %d ms) beside one endless header line, bound %d ms "
                "per request, %d runs\n",
                goodLinks, answerDelayMs, timeoutMs, runs);
    std::printf("reference, the good links alone (median)  %8.0f ms\n", reference);
    std::printf("with the flood beside (median)            %8.0f ms  %.2fx reference\n", withFlood,
                withFlood / reference);
    std::printf("good links OK with the flood (median)     %8.0f of %d\n",
                Measure::median(okCounts), goodLinks);
    std::printf("the flood's verdict                       %s\n", qPrintable(floodReason));
    std::printf("a good link's verdict, if not OK          %s\n", qPrintable(goodReason));
    std::printf("flood bytes the server got rid of           %8.0f MiB\n",
                double(flood.floodBytes()) / (1024 * 1024));
    std::printf("peak memory gained                        %8.0f MiB\n", peakMiB() - peakBefore);
    std::printf("cancel() during the flood (median)        %8.1f ms\n", Measure::median(cancelMs));
    std::printf("destruction during the flood (median)     %8.1f ms\n", Measure::median(closeMs));
    std::printf("threads before / after the runs           %8.0f / %.0f\n", threadsBefore,
                statusField("Threads"));
    std::printf("idle processor use after the runs          %8.0f %% of a core (%.0f %% before)\n",
                idleCpuPercent(1000), idleBefore);
    return 0;
}
