/*
 * Turns a page's lists, its element records and the outcome of an alt-text check into one JSON
 * object. When a read of the page with scripts off is usable, build() compares the two sets of
 * records first, and both the list rows and the element entries then draw their script marks from
 * that one comparison. The flags and findings are tied to records by position alone: made, changed
 * and the findings follow the snapshot's records, removed follows the served ones. Reordering or
 * filtering either set between these steps would put marks on the wrong elements.
 */
#include "browser/pagereport.h"

#include "browser/imagesbehind.h"

#include <QHash>
#include <QJsonArray>

namespace PageReport {

namespace {

// Each value passes through PageMarks::shownValue() before it enters the report, so the raw bytes
// are not written; an empty list gives an empty array.
QJsonArray shownValues(const QList<QByteArray> &values) {
    QJsonArray out;
    for (const QByteArray &v : values)
        out.append(PageMarks::shownValue(v));
    return out;
}

// Only "state" is written in each case. The four rule fields come together when a rule is named,
// while reason and advice each depend on their own field, so a finding without a rule can still
// carry them.
QJsonObject findingJson(const AltTriage::Finding &f) {
    // Picked by the number of the enum, so the order must follow AltTriage::Finding::State: value
    // 1 reads "fail". A new state needs its text here at the same place.
    static const char *const states[] = {"not triaged", "fail", "review", "fine"};
    QJsonObject o{{QStringLiteral("state"), QLatin1String(states[int(f.state)])}};
    if (!f.rule.isEmpty()) {
        o.insert(QStringLiteral("rule"), QString::fromUtf8(f.rule));
        o.insert(QStringLiteral("impact"), QString::fromUtf8(f.impact));
        o.insert(QStringLiteral("help"), f.help);
        o.insert(QStringLiteral("message"), f.message);
    }
    if (!f.reason.isEmpty())
        o.insert(QStringLiteral("reason"), f.reason);
    if (f.advice)
        o.insert(QStringLiteral("advice"), AltTriage::adviceText());
    return o;
}

// The fields beyond "index" depend on the kind. An element that is an image by its role has no
// address, so its tag name stands where the others have "value".
QJsonObject recordJson(const ElementRecord &r) {
    using Kind = ElementRecord::Kind;
    QJsonObject o{{QStringLiteral("index"), r.index}};
    if (r.kind == Kind::RoleImage)
        o.insert(QStringLiteral("tag"), QString::fromUtf8(r.written));
    else
        o.insert(QStringLiteral("value"), PageMarks::shownValue(r.value));
    switch (r.kind) {
    case Kind::Anchor:
        o.insert(QStringLiteral("text"), QString::fromUtf8(r.text));
        break;
    // hasAlt is kept beside alt because an empty attribute and a missing one both give an empty
    // text: alt="" gives true and "", no attribute gives false and "".
    case Kind::Area:
    case Kind::Image:
    case Kind::InputImage:
        o.insert(QStringLiteral("hasAlt"), r.hasAlt);
        o.insert(QStringLiteral("alt"), QString::fromUtf8(r.text));
        break;
    case Kind::Link:
        o.insert(QStringLiteral("rel"), QString::fromUtf8(r.rel));
        break;
    // The rel field does double duty: for a META it holds the name attribute.
    case Kind::Meta:
        o.insert(QStringLiteral("name"), QString::fromUtf8(r.rel));
        o.insert(QStringLiteral("httpEquiv"), QString::fromUtf8(r.httpEquiv));
        o.insert(QStringLiteral("property"), QString::fromUtf8(r.property));
        o.insert(QStringLiteral("content"), QString::fromUtf8(r.content));
        break;
    case Kind::RoleImage:
        break;
    }
    return o;
}

QJsonObject changeJson(const AttributeChange &change) {
    // An absent attribute becomes null, which keeps it apart from an empty one: a script that adds
    // alt="" gives old null and new "".
    const auto value = [](const QByteArray &v, bool absent) {
        return absent ? QJsonValue(QJsonValue::Null) : QJsonValue(PageMarks::shownValue(v));
    };
    QJsonObject o{{QStringLiteral("attribute"), QString::fromUtf8(change.attribute)},
                  {QStringLiteral("old"), value(change.oldValue, change.oldAbsent)},
                  {QStringLiteral("new"), value(change.newValue, change.newAbsent)},
                  {QStringLiteral("times"), change.times}};
    if (change.script.isKnown())
        o.insert(QStringLiteral("script"), change.script.toJson());
    return o;
}

// Per list line, the changes scripts made to the served elements behind it.
QList<QStringList> changedLines(const PageMarks::MarkedList &list, const QList<QByteArray> &lines,
                                const ElementRecords &records, const PageMarks::RecordComparison &c,
                                const ScriptProvenance &provenance) {
    // One slot per line from the start, so the caller can index the result by line even when
    // nothing changed.
    QList<QStringList> out(lines.size());
    if (provenance.changed.isEmpty())
        return out;
    // Few records change: the lines are found by value (META: by its place among the METAs).
    QHash<QByteArray, qsizetype> lineOf;
    // Walked from the end because insert() replaces an earlier entry: for the lines A, B, A the
    // value A ends at 0, so changes go to the first of equal lines.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        lineOf.insert(lines.at(i), i);
    // A running count over the records: the line of the last META passed, and the record where the
    // count stopped.
    qsizetype metaLine = -1, lastMeta = -1;
    for (const AttributeChange &change : provenance.changed) {
        // The comparison has the last word: a change noted by the provenance counts only if its
        // record is flagged as changed, and only for the list of its own kind.
        if (!c.changed.value(change.record, false) ||
            records.at(change.record).kind != list.lineKind)
            continue;
        qsizetype line = -1;
        if (list.lineKind == ElementRecord::Kind::Meta) {
            for (qsizetype r = lastMeta + 1; r <= change.record; ++r) {
                if (records.at(r).kind == ElementRecord::Kind::Meta)
                    ++metaLine;
            }
            lastMeta = change.record;
            line = metaLine;
        } else {
            line = lineOf.value(records.at(change.record).value, -1);
        }
        // A change whose value has no line, or whose META place lies past the list, gets no mark
        // here.
        if (line >= 0 && line < out.size())
            out[line].append(PageMarks::changedText(change));
    }
    return out;
}

} // namespace

QJsonObject build(const PageLists &lists, const PageSnapshot &snapshot,
                  const PageMarks::ScriptsOffRead &served, const AltTriage::AxeResult &axe,
                  const LinkVerdicts *links) {
    const ElementRecords &records = snapshot.records;
    // Guards each use of served.snapshot below; for the other outcomes the comparison stays empty
    // and no script marks are written.
    const bool marked = PageMarks::scriptsOff(served) == PageMarks::ScriptsOff::Read;
    const ScriptProvenance &provenance = snapshot.provenance;
    PageMarks::RecordComparison c;
    if (marked) {
        // confirm() works on the comparison just made, so it belongs after compare() and before
        // the first reader of c.
        c = PageMarks::compare(records, served.snapshot->records, &provenance);
        PageMarks::confirm(c, provenance, *served.snapshot);
    }
    // One finding per record at the same index; the list rows, the elements and the counts below
    // all rely on that.
    const QList<AltTriage::Finding> findings = AltTriage::triage(records, axe);

    const ImagesBehind imagesBehind(records);
    // With images set, the rows also read lists.imageTable and lists.imageHasAlt by line number,
    // so the lines passed must be those of lists.images.
    const auto list = [&](const PageMarks::MarkedList &kind, const QList<QByteArray> &lines,
                          bool images) {
        // Without a comparison the list is filled with false for each line, so the loop can index
        // it without asking again.
        const QList<bool> made = marked ? PageMarks::linesMade(kind, lines, records, c.made)
                                        : QList<bool>(lines.size(), false);
        const QList<QStringList> changed = marked
                                               ? changedLines(kind, lines, records, c, provenance)
                                               : QList<QStringList>(lines.size());
        const bool checked = links && ElementRecord::hasAddress(kind.lineKind);
        QJsonArray rows;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonArray marks;
            if (made.at(i))
                marks.append(PageMarks::madeByScriptText());
            for (const QString &text : changed.at(i))
                marks.append(text);
            QJsonObject row{{QStringLiteral("value"), PageMarks::shownValue(lines.at(i))}};
            if (checked)
                row.insert(QStringLiteral("link"), links->verdictOf(lines.at(i)));
            if (images) {
                // Several images can share one address and so one line. Their texts are gathered
                // without repeats: three images with the same finding give one mark, and advice
                // shared by them also appears once.
                QStringList said;
                for (const qsizetype e : imagesBehind.of(lines.at(i))) {
                    const AltTriage::Finding &f = findings.at(e);
                    QString text = AltTriage::text(f);
                    if (!text.isEmpty() && !said.contains(text))
                        said.append(text);
                    text = f.advice ? AltTriage::adviceText() : QString();
                    if (!text.isEmpty() && !said.contains(text))
                        said.append(text);
                }
                for (const QString &text : std::as_const(said))
                    marks.append(text);
                row.insert(QStringLiteral("alt"), QString::fromUtf8(lists.imageTable.at(i).second));
                row.insert(QStringLiteral("hasAlt"), lists.imageHasAlt.value(i, true));
            }
            row.insert(QStringLiteral("marks"), marks);
            rows.append(row);
        }
        // These values come from the served records, since what a script removed has no record in
        // the snapshot to look up.
        const QList<QByteArray> removed =
            marked ? PageMarks::removedValues(kind, served.snapshot->records, c.removed)
                   : QList<QByteArray>();
        return QJsonObject{{QStringLiteral("lines"), rows},
                           {QStringLiteral("removedByScript"), shownValues(removed)}};
    };
    const auto named = [&list](const char *name, const QList<QByteArray> &lines, bool images) {
        return list(PageMarks::markedList(name), lines, images);
    };
    const QJsonObject listsJson{
        {QStringLiteral("hyperlinks"), named("hyperlinks", lists.hyperlinks, false)},
        {QStringLiteral("images"), named("images", lists.images, true)},
        {QStringLiteral("linked-files"), named("linked-files", lists.links, false)},
        {QStringLiteral("meta"), named("meta", lists.metas, false)},
    };

    // Indexed by the number of the kind; appending in record order keeps the order of the records
    // within each kind.
    QJsonArray byKind[ElementRecord::kindCount];
    for (qsizetype i = 0; i < records.size(); ++i) {
        const ElementRecord &r = records.at(i);
        QJsonObject o = recordJson(r);
        QJsonArray marks;
        if (marked && c.made.value(i, false)) {
            marks.append(PageMarks::madeByScriptText());
            const ScriptSource script = provenance.madeBy(int(i));
            if (script.isKnown())
                o.insert(QStringLiteral("script"), script.toJson());
        }
        // The readable marks and the structured changes are filled in the same loop, so they list
        // the same changes in the same order.
        if (marked && c.changed.value(i, false)) {
            QJsonArray changes;
            for (const AttributeChange &change : provenance.changesOf(int(i))) {
                marks.append(PageMarks::changedText(change));
                changes.append(changeJson(change));
            }
            o.insert(QStringLiteral("changedByScript"), changes);
        }
        o.insert(QStringLiteral("marks"), marks);
        if (AltTriage::covers(r.kind))
            o.insert(QStringLiteral("alt-text"), findingJson(findings.at(i)));
        if (links && ElementRecord::hasAddress(r.kind))
            o.insert(QStringLiteral("link"), links->verdictOf(r.value));
        byKind[int(r.kind)].append(o);
    }
    QJsonArray removedByKind[ElementRecord::kindCount];
    if (marked) {
        const ElementRecords &servedRecords = served.snapshot->records;
        // Like c.removed, the removers are indexed by served record, not by the snapshot's. The
        // findings belong to the snapshot, which is why removed elements carry none.
        const QList<ScriptSource> removers = provenance.removers(servedRecords, c.removed);
        for (qsizetype i = 0; i < servedRecords.size(); ++i) {
            if (!c.removed.value(i, false))
                continue;
            QJsonObject o = recordJson(servedRecords.at(i));
            if (removers.at(i).isKnown())
                o.insert(QStringLiteral("script"), removers.at(i).toJson());
            removedByKind[int(servedRecords.at(i).kind)].append(o);
        }
    }
    QJsonObject elements;
    QJsonObject removedElements;
    // Each kind gets its key in both objects, with an empty array when it has no elements, so a
    // reader need not test for the key.
    for (int k = 0; k < ElementRecord::kindCount; ++k) {
        const QString name = QString::fromLatin1(ElementRecord::kindName(ElementRecord::Kind(k)));
        elements.insert(name, byKind[k]);
        removedElements.insert(name, removedByKind[k]);
    }

    int images = 0, fail = 0, review = 0, advice = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!AltTriage::covers(records.at(i).kind))
            continue;
        ++images;
        // Each condition adds 1 when it holds. Advice is counted apart from the state, so one
        // failing image with advice raises both fail and advice.
        fail += findings.at(i).state == AltTriage::Finding::State::Fail;
        review += findings.at(i).state == AltTriage::Finding::State::Review;
        advice += findings.at(i).advice;
    }
    QJsonObject altText{{QStringLiteral("images"), images},
                        {QStringLiteral("fail"), fail},
                        {QStringLiteral("review"), review},
                        {QStringLiteral("advice"), advice},
                        {QStringLiteral("axe"), axe.ran ? QStringLiteral("ran") : axe.error},
                        {QStringLiteral("summary"), AltTriage::summary(records, findings, axe)}};

    // Indexed by PageMarks::ScriptsOff, so the order must follow that enum.
    static const char *const states[] = {"read", "failed", "no script", "different on each load"};
    QJsonObject report{
        {QStringLiteral("scriptsOff"), QLatin1String(states[int(PageMarks::scriptsOff(served))])},
        {QStringLiteral("lists"), listsJson},
        {QStringLiteral("elements"), elements},
        {QStringLiteral("removedByScript"), removedElements},
        {QStringLiteral("elementsCut"), snapshot.recordsCut},
        {QStringLiteral("altText"), altText},
    };
    if (!marked)
        report.insert(QStringLiteral("scriptMarks"), PageMarks::scriptsOffNote(served));
    report.insert(QStringLiteral("version"), version);
    if (!provenance.bounds.isEmpty())
        report.insert(QStringLiteral("provenanceBounds"),
                      QJsonArray::fromStringList(provenance.bounds));
    // A null links means no link check was asked for: these keys are then missing, as is "link" on
    // the rows and elements, rather than present and empty.
    if (links) {
        report.insert(QStringLiteral("links"), links->results);
        report.insert(QStringLiteral("linkTimeLimitMs"), links->timeLimitMs);
    }
    return report;
}

} // namespace PageReport
