#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One line of a list of findings (the alt findings, the link check's verdicts): what it is, its
// columns in words, and the list lines it is about.
struct FindingRow final {
    // A list line: which of the owner's lists (the owner's numbering) and its 0-based line.
    struct Place final {
        int list = -1;
        int line = -1;
        bool operator==(const Place &other) const {
            return list == other.list && line == other.line;
        }
    };

    // A list of findings keeps at most this many rows, the first in document order: a page of a
    // million failing images would otherwise hold a row of texts for each in the window (about
    // 700 bytes apiece). The rest stay counted, in the summary and the reports.
    static constexpr qsizetype maxRows = 20000;

    // What the row is counted as ("fail", "broken"), as the summary's counts name it.
    QByteArray category;
    QStringList cells;
    // The lines that show it, in the lists' order; none when no list line shows the element.
    QList<Place> places;
};
