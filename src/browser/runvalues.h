#pragma once

#include "browser/elementrecord.h"
#include "browser/scriptprovenance.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// The cheaper way to tie a run of changed lines to a script, for runs the engine named none for:
// a record whose script is known (the script that made, changed or removed its element) and whose
// address, as written, is an attribute value of a start tag on one of the run's lines. It says
// which script did something to an element in the run, not that the run's first element is that
// one.
struct RunValues final {
    // Where a value stands: the run (its place in `runs`) and the line of the comparison.
    struct Place final {
        int run = -1;
        int line = -1;
    };
    // A run's tie: the line whose value matched, and the record with its script.
    struct Tie final {
        int line = -1;
        ScriptProvenance::Made record;
    };

    // Per attribute value of the start tags on the runs' lines led by `mark` ('+' or '-'),
    // references resolved, the first place it stands. Tags that span lines are not read.
    static QHash<QByteArray, Place> collect(const QList<QByteArray> &lines, const QList<int> &runs,
                                            char mark);

    // Per run, the first record (in the order given) with a known script whose address as written
    // stands in the run.
    static QHash<int, Tie> match(const QHash<QByteArray, Place> &values,
                                 const ElementRecords &records,
                                 const QList<ScriptProvenance::Made> &scripts);
};
