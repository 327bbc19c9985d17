#pragma once

#include "browser/elementrecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Where a script stood when it did something to the page: the innermost frame of the engine's
// stack at that moment. Lines and columns count from 1, as editors show them.
struct ScriptSource final {
    // The script's address; an inline script has its document's.
    QString url;
    int line = 0;
    int column = 0;
    // Empty for a script's top-level code.
    QString function;

    bool isKnown() const { return !url.isEmpty() || line > 0; }
    // "app.js line 12" (with ", in render()" when a function is named): what a tooltip says.
    QString shortText() const;
    // {"url", "line", "column", "function"}: the report's form.
    QJsonObject toJson() const;
    // The innermost frame of a Runtime.StackTrace of the DevTools protocol (zero-based lines and
    // columns); unknown when it has no frame.
    static ScriptSource fromStackTrace(const QJsonObject &stackTrace);

    bool operator==(const ScriptSource &o) const {
        return url == o.url && line == o.line && column == o.column && function == o.function;
    }
    bool operator!=(const ScriptSource &o) const { return !(*this == o); }
};

// A served element's attribute that scripts set to another value: its value as served and its
// value when the document was read.
struct AttributeChange final {
    // The record of the scripted document the element has.
    int record = -1;
    QByteArray attribute;
    // An address attribute's (href, src) values are resolved, as the records' are.
    QByteArray oldValue;
    QByteArray newValue;
    // The attribute was absent as served, or is absent now.
    bool oldAbsent = false;
    bool newAbsent = false;
    // How many times scripts set it.
    int times = 1;
    // The script that changed it first, where the engine says (a classic script's address, no
    // line).
    ScriptSource script;
};

// What the page's scripts did to the element records of one load, per record, for the marks, the
// report and the per-script view: the script that made a record, the served attributes scripts
// changed. Every list has a bound, so a page that makes a million elements or rewrites one
// attribute endlessly costs a bounded amount; the bounds reached are said in words.
struct ScriptProvenance final {
    // Per record of the scripted document that a script made and the engine named the script of.
    struct Made final {
        int record = -1;
        ScriptSource script;
    };
    QList<Made> made;               // ascending by record
    QList<AttributeChange> changed; // ascending by record, then in the order the page changed them
    // Elements scripts took out of the document, as they were when taken, with the script that
    // did where the engine says; matched to the scripts-off read's removed records by value.
    struct Removed final {
        ElementRecord::Kind kind = ElementRecord::Kind::Anchor;
        // As a record's value: the address, or the META tag form.
        QByteArray value;
        ScriptSource script;
    };
    QList<Removed> removed;
    // The limits the reads reached, each as a sentence.
    QStringList bounds;
    // The page had the watch (changes and removals are known), and the engine was asked for the
    // scripts of the made records up to this record (-1: not asked); see PageMarks::confirm.
    bool watched = false;
    int askedThrough = -1;

    // At most this many made records have their script asked of the engine (each costs a round
    // trip); at most this many attribute changes are kept.
    static constexpr int maxNamed = 2000;
    static constexpr int maxChanges = 20000;

    // Per served record the comparison found removed, the script that removed it; unknown where
    // the engine did not say.
    QList<ScriptSource> removers(const ElementRecords &served,
                                 const QList<bool> &removedRecords) const;
    // The same as places in `removed`: per served record, the element the watch saw leave that
    // it is, or -1.
    QList<qsizetype> watchedRemovals(const ElementRecords &served,
                                     const QList<bool> &removedRecords) const;
    // Whether the engine kept the stack that made a record.
    bool hasCreator(int record) const;

    // Takes the engine's answer for the made records asked (at most maxNamed of `asked`, in
    // order): their scripts, how far it reached, and the bounds when it was cut or some records
    // were not asked (NodeCreators::maxPathNodes).
    static void named(ScriptProvenance &provenance, const QList<int> &asked,
                      const QList<Made> &creators, bool cut, qsizetype unasked = 0);

    // The script that made a record; unknown when none is known.
    ScriptSource madeBy(int record) const;
    // The changes of a record's element.
    QList<AttributeChange> changesOf(int record) const;

    // A record's value as served, with its changed attributes put back: what it is matched by
    // against a scripts-off read.
    static QByteArray servedValue(const ElementRecord &record,
                                  const QList<AttributeChange> &changes);

    // "changed by script: href http://a/old -> http://a/new": a change as a tooltip or the
    // report says it.
    static QString changeText(const AttributeChange &change);

    // Per script (by address), what it did, in document order: the scripted records it made and
    // changed, the served records it removed. What no script is known for comes in a group with
    // an unknown script, last.
    struct ScriptEffects final {
        ScriptSource script; // url only: the lines are per record
        QList<int> made;     // scripted records
        QList<int> changed;  // scripted records
        QList<int> removed;  // served records
    };
    static QList<ScriptEffects> byScript(const ScriptProvenance &provenance,
                                         const QList<bool> &madeRecords,
                                         const ElementRecords &served = {},
                                         const QList<bool> &removedRecords = {});
};
