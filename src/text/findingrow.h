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

    // What the row is counted as ("fail", "broken"), as the summary's counts name it.
    QByteArray category;
    QStringList cells;
    // The lines that show it, in the lists' order; none when no list line shows the element.
    QList<Place> places;
};
