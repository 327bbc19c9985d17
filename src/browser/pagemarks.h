#pragma once

#include "browser/pagelists.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// What a page's scripts did to its lists and how usable its images' alternative texts are: pure
// rules over the lists of the scripted document and of the same document read with scripts off.
class PageMarks final {
public:
    enum class Alt { Fine, Missing, Empty, Placeholder };

    // One list against its scripts-off form.
    struct Comparison final {
        // Per final line: its value is not in the scripts-off list.
        QList<bool> madeByScript;
        // Scripts-off values the final list lacks, in their order.
        QList<QByteArray> removedByScript;
    };

    // Values compare byte for byte: both lists went through the same duplicate rule, and the
    // engine resolves addresses the same way in both documents.
    static Comparison compare(const QList<QByteArray> &final, const QList<QByteArray> &served);

    static Alt altFinding(const QByteArray &src, const QByteArray &alt, bool hasAlt);
    static QList<Alt> altFindings(const PageLists &lists);
    // "12 images: 3 without alt, 1 empty, 2 placeholders".
    static QString altSummary(const QList<Alt> &findings);
    // The margin tooltip of a finding; empty for Fine.
    static QString altText(Alt finding);

    static QString madeByScriptText();
    static QString removedByScriptText();

    // The report of vantorel-cli page: per marked list its lines with their marks and the values
    // removed by script, the alt findings and their counts. Without a scripts-off read no line
    // carries a script mark and "scriptsOff" says so. A value's password shows as "****".
    static QJsonObject report(const PageLists &final, const std::optional<PageLists> &served);
};
