#pragma once

#include "browser/elementrecord.h"
#include "browser/scriptprovenance.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// The cheaper way to tie a run of added lines to a script, for runs the engine named none for: a
// record of a made element whose script is known and whose address, as written, is an attribute
// value of a start tag on one of the run's added lines. It says which script made an element in
// the run, not that the run's first element is that one.
struct RunValues final {
    // Per attribute value of the start tags on the runs' added lines (references resolved), the
    // first run (its place in `runs`) it is on. Tags that span lines are not read.
    static QHash<QByteArray, int> collect(const QList<QByteArray> &lines, const QList<int> &runs);

    // Per run, the first made record (in document order) with a known script whose address as
    // written is among the run's values.
    static QHash<int, ScriptProvenance::Made> match(const QHash<QByteArray, int> &values,
                                                    const ElementRecords &records,
                                                    const QList<ScriptProvenance::Made> &made);
};
