#pragma once

#include "browser/elementrecord.h"
#include "browser/pagemarks.h"
#include "browser/scriptprovenance.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The "Scripts" view's text: per script that made, removed or changed elements of the page, its
// counts and then the elements, each element's line with the place it leads to (its line in the
// list that shows it, or for a removed element its line in that list's box of removed values).
// Scripts are grouped by address: the page's own inline scripts form one group, named by the
// document, whose elements say their lines; what no script is known for comes last.
class ScriptSummary final {
public:
    // What the script marks were made from, as they were shown.
    struct Marks final {
        // The scripted document's address: scripts at it are its inline scripts.
        QString document;
        ElementRecords scripted;
        ElementRecords served;
        PageMarks::RecordComparison comparison;
        ScriptProvenance provenance;
    };

    // Where a line leads: a line of a marked list (PageMarks::markedLists' names), or of the
    // removed-values box under it (line 0 is the box's heading). No list: the line leads nowhere.
    struct Target final {
        QByteArray list;
        int line = -1;
        bool removedBox = false;

        bool isSet() const { return !list.isEmpty() && line >= 0; }
        bool operator==(const Target &o) const {
            return list == o.list && line == o.line && removedBox == o.removedBox;
        }
    };
    struct Line final {
        QString text;
        Target target;
        // The line is an element's (a target or none), not a heading.
        bool element = false;
    };

    // The marked lists' lines as shown, by list name.
    using ListLines = QHash<QByteArray, QList<QByteArray>>;

    static QList<Line> lines(const Marks &marks, const ListLines &lists);

    // Each script's made, removed and changed elements are listed up to this many each; the
    // counts count them all.
    static constexpr int maxListed = 1000;
};
