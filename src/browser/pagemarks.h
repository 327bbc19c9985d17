#pragma once

#include "browser/elementrecord.h"
#include "browser/pagesnapshot.h"
#include "browser/scriptprovenance.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What a page's scripts did to its elements and how usable its images' alternative texts are:
// pure rules over the element records of the scripted document and of the same document read with
// scripts off, and how they show on the lists' lines.
class PageMarks final {
public:
    // The scripts-off read as the marks see it.
    struct ScriptsOffRead final {
        std::optional<PageSnapshot> snapshot; // none when the read failed
        bool sameOnReload = true;
        QString failure;
    };
    enum class ScriptsOff { Read, Failed, NoScript, DiffersOnReload };
    // Marks are made only from a read of a document that has scripts of its own and that the
    // server sent the same way twice: a page without script changed nothing, and one whose server
    // sends other elements each time would be marked for what the server did.
    static ScriptsOff scriptsOff(const ScriptsOffRead &read);
    // The line shown instead of marks; empty for Read.
    static QString scriptsOffNote(const ScriptsOffRead &read);

    // Each kind's records of the scripted document against the served ones, matched by value and
    // occurrence: the n-th element of a kind with a value matches the n-th served element of that
    // kind and value, so an element a script left alone is never marked, whatever the script
    // added beside it. A scripted record whose attributes scripts changed (the provenance's
    // changes) matches by its value as served: a rewritten link is changed, not made and removed.
    struct RecordComparison final {
        QList<bool> made;    // per scripted record
        QList<bool> removed; // per served record
        QList<bool> changed; // per scripted record: a served element scripts changed
    };
    static RecordComparison compare(const ElementRecords &final, const ElementRecords &served,
                                    const ScriptProvenance *provenance = nullptr);
    // The scripted records a comparison left as made, ascending: those the engine is asked the
    // creating script of.
    static QList<int> madeRecords(const RecordComparison &comparison);

    // The comparison held against the engine's record of the same load, where the page had the
    // watch: a record left over is made by script only when the engine kept the stack of the
    // script that made it, and a served one removed by script only when the watch saw a script
    // take it out or it lies in <noscript> (whose elements exist only while scripts are off).
    // Anything else the two reads disagree on is the server's doing (a document it sends
    // differently each time) and carries no mark. Made records past those the engine was asked
    // about stay as the comparison found them.
    static void confirm(RecordComparison &comparison, const ScriptProvenance &provenance,
                        const PageSnapshot &served);

    // The lists that carry script marks: each list's line kind and the kinds its box of removed
    // values shows.
    struct MarkedList final {
        const char *name;
        ElementRecord::Kind lineKind;
        QList<ElementRecord::Kind> removedKinds;
    };
    static const QList<MarkedList> &markedLists();
    // The marked list of that name ("hyperlinks", "images", "linked-files", "meta").
    static const MarkedList &markedList(const char *name);
    // Per list line: made by script when every element behind it (the line kind's records with
    // the line's value; for META, the element the line was made from) was.
    static QList<bool> linesMade(const MarkedList &list, const QList<QByteArray> &lines,
                                 const ElementRecords &final, const QList<bool> &made);
    // Per list line, the tooltip of its script mark, empty for none: "made by script" when every
    // element behind it was, with the scripts that made them where known, and each change
    // scripts made to a served element behind it ("changed by script: href ... -> ...").
    static QStringList lineTips(const MarkedList &list, const QList<QByteArray> &lines,
                                const ElementRecords &final, const RecordComparison &comparison,
                                const ScriptProvenance &provenance);
    // "made by script: app.js line 3, in build()" (or plain when no script is known); more than
    // a few scripts are counted.
    static QString madeText(const QList<ScriptSource> &scripts);
    // A change as a line's tooltip says it, with the script that made it where known.
    static QString changedText(const AttributeChange &change);
    // The values of the list's kinds that scripts removed, in the served document's order.
    static QList<QByteArray> removedValues(const MarkedList &list, const ElementRecords &served,
                                           const QList<bool> &removed);

    enum class Alt { Fine, Missing, Empty, Placeholder };

    static Alt altFinding(const QByteArray &src, const QByteArray &alt, bool hasAlt);
    // The margin tooltip of a finding; empty for Fine.
    static QString altText(Alt finding);

    static QString madeByScriptText();
    static QString removedByScriptText();

    // A value as the reports show it: its password masked (the lists keep it).
    static QString shownValue(const QByteArray &value);
};
