#include "http/hopphases.h"

HopPhases HopPhases::of(const HopTiming &hop) {
    HopPhases p;
    p.ends = {hop.lookupDone,  hop.connected, hop.tls ? hop.tlsDone : -1,
              hop.requestSent, hop.firstByte, hop.lastByte};
    if (hop.ended < 0)
        return p;
    for (int phase = Lookup; phase < PhaseCount; ++phase) {
        if (phase == Tls && !hop.tls)
            continue;
        if (p.ends[phase] < 0) {
            p.ends[phase] = hop.ended;
            p.cut = Phase(phase);
            break;
        }
    }
    return p;
}
