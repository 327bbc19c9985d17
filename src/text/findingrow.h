#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One line of a list of findings (the alt findings, the link check's verdicts): what it is, its
// columns in words, and the list line it is about, if any.
struct FindingRow final {
    // What the row is counted as ("fail", "broken"), as the summary's counts name it.
    QByteArray category;
    QStringList cells;
    // Which of the owner's lists holds the line (the owner's numbering); -1 with the line when no
    // list line shows the element.
    int list = -1;
    int line = -1;
};
