#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One piece of a summary line: words, or a count that leads to what it counts. Joined, the pieces'
// texts are the summary as written; a count keeps its words ("3 broken"), so the line reads the
// same whether or not its counts act.
struct SummaryPart final {
    QString text;
    // What the count stands for ("broken", "fail"); empty for the words between counts and for a
    // count with nothing behind it (a zero).
    QByteArray key;

    static QString joined(const QList<SummaryPart> &parts) {
        QString out;
        for (const SummaryPart &part : parts)
            out += part.text;
        return out;
    }
};

using SummaryParts = QList<SummaryPart>;
