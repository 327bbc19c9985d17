/*
 * Turns the engine's stacks and the watch's lists into answers per record: who made it, what
 * changed on it, who removed it. Lookups by record are binary searches, so the lists of made
 * records and of changes must stay ascending by record. Removed elements have no record number in
 * common with the served records and are paired by kind and value instead. The grouping per script
 * builds on these lookups and merges the three kinds of effect under one address.
 */
#include "browser/scriptprovenance.h"

#include "browser/nodecreators.h"
#include "browser/pagemarks.h"

#include <QHash>
#include <QJsonArray>
#include <QUrl>

#include <algorithm>

QString ScriptSource::shortText() const {
    if (!isKnown())
        return QString();
    // The file name says which script in a tooltip; the report keeps the whole address.
    QString name = QUrl(url).fileName();
    if (name.isEmpty())
        name = url.isEmpty() ? QStringLiteral("inline script") : url;
    QString text = line > 0 ? QStringLiteral("%1 line %2").arg(name).arg(line) : name;
    if (!function.isEmpty())
        text += QStringLiteral(", in %1()").arg(function);
    return text;
}

QJsonObject ScriptSource::toJson() const {
    return QJsonObject{{QStringLiteral("url"), PageMarks::shownValue(url.toUtf8())},
                       {QStringLiteral("line"), line},
                       {QStringLiteral("column"), column},
                       {QStringLiteral("function"), function}};
}

// Walks from the stack to its parents and stops at the first one with frames. A missing parent
// reads as an empty object, which ends the loop and leaves the source unknown.
ScriptSource ScriptSource::fromStackTrace(const QJsonObject &stackTrace) {
    ScriptSource s;
    // An async stack's own frames may be empty: its parents then say where the work was queued.
    for (QJsonObject trace = stackTrace; !trace.isEmpty();
         trace = trace.value(QLatin1String("parent")).toObject()) {
        const QJsonArray frames = trace.value(QLatin1String("callFrames")).toArray();
        if (frames.isEmpty())
            continue;
        const QJsonObject top = frames.first().toObject();
        s.url = top.value(QLatin1String("url")).toString();
        // The protocol counts from 0, so 11 becomes 12. The result is at least 1 for ordinary
        // input, which makes a frame without an address still count as known.
        s.line = top.value(QLatin1String("lineNumber")).toInt() + 1;
        s.column = top.value(QLatin1String("columnNumber")).toInt() + 1;
        s.function = top.value(QLatin1String("functionName")).toString();
        break;
    }
    return s;
}

ScriptSource ScriptProvenance::madeBy(int record) const {
    const auto it = std::lower_bound(made.cbegin(), made.cend(), record,
                                     [](const Made &m, int r) { return m.record < r; });
    return it != made.cend() && it->record == record ? it->script : ScriptSource();
}

// The changes of one record lie side by side, so the scan starts at the first and stops at the
// next record. A record without changes gives an empty list.
QList<AttributeChange> ScriptProvenance::changesOf(int record) const {
    QList<AttributeChange> out;
    auto it = std::lower_bound(changed.cbegin(), changed.cend(), record,
                               [](const AttributeChange &c, int r) { return c.record < r; });
    for (; it != changed.cend() && it->record == record; ++it)
        out.append(*it);
    return out;
}

// Undoes the scripts' changes for one record. Kinds with an address need only that attribute's old
// value, while a META value is built from several attributes and has to be formed anew.
QByteArray ScriptProvenance::servedValue(const ElementRecord &record,
                                         const QList<AttributeChange> &changes) {
    using Kind = ElementRecord::Kind;
    if (record.kind == Kind::RoleImage)
        return record.written;
    if (record.kind == Kind::Meta) {
        // The old values go into a copy, so the attributes no script touched keep their present
        // values and the caller's record is unchanged.
        ElementRecord served = record;
        for (const AttributeChange &c : changes) {
            if (c.attribute == "name")
                served.rel = c.oldValue;
            else if (c.attribute == "http-equiv")
                served.httpEquiv = c.oldValue;
            else if (c.attribute == "property")
                served.property = c.oldValue;
            else if (c.attribute == "content")
                served.content = c.oldValue;
        }
        return ElementRecord::metaForm(served);
    }
    const char *const address =
        record.kind == Kind::Image || record.kind == Kind::InputImage ? "src" : "href";
    for (const AttributeChange &c : changes) {
        if (c.attribute == address)
            return c.oldValue;
    }
    return record.value;
}

QString ScriptProvenance::changeText(const AttributeChange &change) {
    // An absent attribute is shown without quotes, which keeps it apart from one whose value is
    // the text (none).
    const auto shown = [](const QByteArray &value, bool absent) {
        return absent ? QStringLiteral("(none)")
                      : QLatin1Char('"') + PageMarks::shownValue(value) + QLatin1Char('"');
    };
    QString text =
        QStringLiteral("changed by script: %1 %2 -> %3")
            .arg(QString::fromUtf8(change.attribute), shown(change.oldValue, change.oldAbsent),
                 shown(change.newValue, change.newAbsent));
    if (change.times > 1)
        text += QStringLiteral(" (set %1 times)").arg(change.times);
    return text;
}

// Pairs equal removals by order. If the watch saw the same anchor address leave at places 0 and 3,
// and served records 2, 5 and 7 with that address are removed, they get 0, 3 and -1.
QList<qsizetype> ScriptProvenance::watchedRemovals(const ElementRecords &served,
                                                   const QList<bool> &removedRecords) const {
    // The n-th removed served record of a kind and value is the n-th such element the watch saw
    // leave; the rest were not seen.
    QList<qsizetype> out(served.size(), -1);
    QHash<QPair<int, QByteArray>, QList<qsizetype>> seen;
    for (qsizetype i = 0; i < removed.size(); ++i)
        seen[{int(removed.at(i).kind), removed.at(i).value}].append(i);
    if (seen.isEmpty())
        return out;
    QHash<QPair<int, QByteArray>, qsizetype> used;
    // Records beyond the end of a shorter list of flags keep -1.
    for (qsizetype i = 0; i < served.size() && i < removedRecords.size(); ++i) {
        if (!removedRecords.at(i))
            continue;
        const QPair<int, QByteArray> key{int(served.at(i).kind), served.at(i).value};
        const auto it = seen.constFind(key);
        if (it == seen.constEnd())
            continue;
        // A key's first use starts the count at 0; each match moves it on, so no watched removal
        // is given to two served records.
        qsizetype &n = used[key];
        if (n < it->size())
            out[i] = it->at(n++);
    }
    return out;
}

// An unknown script here means either that the watch did not see the element leave or that it saw
// no script for it.
QList<ScriptSource> ScriptProvenance::removers(const ElementRecords &served,
                                               const QList<bool> &removedRecords) const {
    const QList<qsizetype> at = watchedRemovals(served, removedRecords);
    QList<ScriptSource> out(served.size());
    for (qsizetype i = 0; i < at.size(); ++i) {
        if (at.at(i) >= 0)
            out[i] = removed.at(at.at(i)).script;
    }
    return out;
}

// The creators replace the earlier list and must come ascending by record, since they are searched
// as they stand.
void ScriptProvenance::named(ScriptProvenance &provenance, const QList<int> &asked,
                             const QList<Made> &creators, bool cut, qsizetype unasked) {
    provenance.made = creators;
    if (asked.isEmpty())
        return;
    // With 2500 records asked and a limit of 2000, this is the record at index 1999; with 3 asked,
    // the one at index 2.
    provenance.askedThrough = asked.at(std::min<qsizetype>(asked.size(), maxNamed) - 1);
    if (cut)
        provenance.bounds.append(
            QStringLiteral("The engine was asked for the scripts of the first %1 elements left "
                           "over; the rest count as made by script, their scripts not named.")
                .arg(maxNamed));
    if (unasked > 0)
        provenance.bounds.append(
            QStringLiteral("The engine was not asked for the scripts of %1 elements whose "
                           "ancestors hold more than %2 children in all (it sends them all "
                           "along); they count as made by script, their scripts not named.")
                .arg(unasked)
                .arg(NodeCreators::maxPathNodes));
}

// Tells whether an entry exists at all, which madeBy cannot: it returns an unknown script both for
// no entry and for an entry with an unknown script.
bool ScriptProvenance::hasCreator(int record) const {
    const auto it = std::lower_bound(made.cbegin(), made.cend(), record,
                                     [](const Made &m, int r) { return m.record < r; });
    return it != made.cend() && it->record == record;
}

// Groups appear in the order their scripts are first met: through made records, then changes, then
// removals.
QList<ScriptProvenance::ScriptEffects>
ScriptProvenance::byScript(const ScriptProvenance &provenance, const QList<bool> &madeRecords,
                           const ElementRecords &served, const QList<bool> &removedRecords) {
    QList<ScriptEffects> out;
    ScriptEffects unknown;
    // The returned reference may point into the list, and a later call can insert and move its
    // elements, so use it before calling again.
    const auto groupOf = [&out, &unknown](const ScriptSource &script) -> ScriptEffects & {
        if (!script.isKnown())
            return unknown;
        auto it = std::find_if(out.begin(), out.end(), [&script](const ScriptEffects &e) {
            return e.script.url == script.url;
        });
        if (it == out.end()) {
            // Only the address is kept, so a script known by its line alone gets a group with an
            // empty address, separate from the unknown one.
            ScriptEffects e;
            e.script.url = script.url;
            it = out.insert(out.end(), e);
        }
        return *it;
    };
    for (qsizetype r = 0; r < madeRecords.size(); ++r) {
        if (madeRecords.at(r))
            groupOf(provenance.madeBy(int(r))).made.append(int(r));
    }
    for (const AttributeChange &c : provenance.changed) {
        // A record made by script is already listed as made; its later changes are not counted
        // again.
        if (c.record < madeRecords.size() && madeRecords.at(c.record))
            continue;
        QList<int> &changed = groupOf(c.script).changed;
        // Changes ascend by record, so comparing with the last entry is enough: href and title
        // changed on record 4 by one script list it once, by two scripts once in each group.
        if (changed.isEmpty() || changed.last() != c.record)
            changed.append(c.record);
    }
    const QList<ScriptSource> removers = provenance.removers(served, removedRecords);
    for (qsizetype i = 0; i < removers.size(); ++i) {
        // The list of removers also covers records that were not removed; without this test they
        // would land in the unknown group.
        if (removedRecords.value(i, false))
            groupOf(removers.at(i)).removed.append(int(i));
    }
    // Kept outside the list until now so that it comes last, and left out when it holds nothing.
    if (!unknown.made.isEmpty() || !unknown.changed.isEmpty() || !unknown.removed.isEmpty())
        out.append(unknown);
    return out;
}
