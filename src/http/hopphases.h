#pragma once

#include "http/hoptiming.h"

#include <array>

// Where each phase of a hop ended, in microseconds from the hop's start, as its archive entry and
// its timeline row show them; -1 for a phase the hop did not reach (TLS on plain http). A hop that
// was cut (a time-out, a failure, Cancel) spent its last stretch in the first phase it did not
// finish: that phase ends where the hop did, so the hop's time covers all of it. A running hop's
// current phase has no end yet.
struct HopPhases final {
    enum Phase { Lookup, Connect, Tls, Send, Wait, Receive, PhaseCount };

    std::array<qint64, PhaseCount> ends{-1, -1, -1, -1, -1, -1};
    // The phase the hop ended in; PhaseCount while it runs or when it ran through.
    Phase cut = PhaseCount;

    qint64 end(Phase phase) const { return ends[phase]; }

    static HopPhases of(const HopTiming &hop);
};
