#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace Measure {

// The longest gap between two turns of the event loop, probed by a 5 ms timer. With BENCH_TRACE
// set, a gap over 100 ms is printed with the longest event delivery within it (the receiver's
// class and name, and the event's type), which names the work that held the loop in most cases.
class StallProbe final : public QObject {
public:
    explicit StallProbe(QObject *parent)
        : QObject(parent), m_trace(qEnvironmentVariableIsSet("BENCH_TRACE")) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            const double cpu = threadCpuMs();
            m_longest = std::max(m_longest, now - m_last - 5);
            m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpu);
            if (now - m_last > 100 && m_trace)
                std::fprintf(stderr, "stall %.0f ms (thread busy %.0f ms) ending at %.0f%s\n",
                             now - m_last, cpu - m_lastCpu, now, m_longestEvent.constData());
            m_lastCpu = cpu;
            m_longestEvent.clear();
            m_longestEventMs = 0;
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
        if (m_trace)
            qApp->installEventFilter(this);
    }
    void reset() {
        m_longest = 0;
        m_longestBusy = 0;
        m_last = double(m_clock.nsecsElapsed()) / 1e6;
        m_lastCpu = threadCpuMs();
    }
    double longest() const { return m_longest; }
    // The most processor time the window's thread used within one gap: on a shared machine a
    // long gap may be a thread that waited for a processor rather than one held by work.
    double longestBusy() const { return m_longestBusy; }

protected:
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The time from one delivery to the next goes to the first: nested loops blur it, but
        // the longest within a gap still points at the culprit.
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        if (m_eventStart >= 0 && now - m_eventStart > m_longestEventMs) {
            m_longestEventMs = now - m_eventStart;
            m_longestEvent = ", longest event " + QByteArray::number(m_longestEventMs, 'f', 0) +
                             " ms: " + m_eventWhat;
        }
        m_eventStart = now;
        m_eventWhat = QByteArray(watched->metaObject()->className()) + " '" +
                      watched->objectName().toUtf8() + "' type " +
                      QByteArray::number(int(event->type()));
        // A timer says little of itself: its owner does.
        if (QObject *owner = watched->parent())
            m_eventWhat += QByteArray(" of ") + owner->metaObject()->className() + " '" +
                           owner->objectName().toUtf8() + "'";
        return false;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_trace;
    double m_last = 0;
    double m_longest = 0;
    double m_lastCpu = 0;
    double m_longestBusy = 0;
    double m_eventStart = -1;
    QByteArray m_eventWhat;
    double m_longestEventMs = 0;
    QByteArray m_longestEvent;
};

} // namespace Measure
