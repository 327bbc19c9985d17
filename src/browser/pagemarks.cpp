/*
 * Works out which elements of a page scripts made, removed or changed, and turns that into marks,
 * tooltips and findings on alternative texts. compare pairs the scripted records with the served
 * ones and yields flags indexed by record; confirm then clears made and removed flags the engine's
 * own record does not bear out. linesMade, lineTips and removedValues carry those flags over to
 * list lines, so they need the same record lists the comparison was made from. The functions keep
 * no state between calls except the table of marked lists, built on first use.
 */
#include "browser/pagemarks.h"

#include "browser/elementkinds.h"

#include "text/addressreader.h"
#include "text/valueids.h"

#include <QUrl>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// Words authors and tools leave in alt when they have nothing to say; compared without case.
const char *const placeholderWords[] = {"image",  "picture", "photo",       "img",
                                        "spacer", "graphic", "placeholder", "untitled"};
const char *const imageExtensions[] = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg",
                                       ".bmp", ".ico", ".avif", ".tif", ".tiff"};

// Gives the last part of the address's path with percent codes decoded and without the query:
// "/pics/my%20cat?v=2" gives "my cat". An address whose path ends in a slash gives an empty name,
// which altFinding must not compare.
QString imageFileName(const QByteArray &src) {
    const QUrl url(QString::fromUtf8(src));
    // A data: address has no file name; its path is the data.
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QString();
    return url.fileName(QUrl::FullyDecoded);
}

} // namespace

// The order of the tests decides the answer when several hold. The snapshot must be known to exist
// before it is looked into, and a page without script is reported as such even when its reload
// differed.
PageMarks::ScriptsOff PageMarks::scriptsOff(const ScriptsOffRead &read) {
    if (!read.snapshot)
        return ScriptsOff::Failed;
    if (read.snapshot->scripts == PageSnapshot::Scripts::None)
        return ScriptsOff::NoScript;
    if (!read.sameOnReload)
        return ScriptsOff::DiffersOnReload;
    return ScriptsOff::Read;
}

QString PageMarks::scriptsOffNote(const ScriptsOffRead &read) {
    switch (scriptsOff(read)) {
    case ScriptsOff::Failed:
        return QStringLiteral("No script marks: the page could not be read with scripts off (%1).")
            .arg(read.failure);
    case ScriptsOff::NoScript:
        return QStringLiteral("No script marks: the page has no script of its own.");
    case ScriptsOff::DiffersOnReload:
        return QStringLiteral(
            "The server sent a different document on each load: no script marks.");
    case ScriptsOff::Read:
        break;
    }
    return QString();
}

namespace {

// A record's value for matching; role="img" elements have no address and match by tag name.
QByteArrayView matchValue(const ElementRecord &r) {
    // The result is a view into the record, so the record must outlive whatever keeps the view; in
    // compare that is the numbering of values.
    return r.kind == ElementRecord::Kind::RoleImage ? r.written : r.value;
}

// How often a value of a kind occurs on each side, and how many of each side were met so far.
struct Tally final {
    // final and served are totals that must be complete before the two seen counters start,
    // because a surplus can only be told from the other side's total.
    int final = 0;
    int served = 0;
    int finalSeen = 0;
    int servedSeen = 0;
};

} // namespace

PageMarks::RecordComparison PageMarks::compare(const ElementRecords &final,
                                               const ElementRecords &served,
                                               const ScriptProvenance *provenance) {
    // Per kind, one numbering of values for both sides; each record is looked up once and keeps
    // its value's number.
    constexpr int kinds = ElementRecord::kindCount;
    // Numberings and tallies are kept apart by kind, so an image and a link with the same address
    // never match each other.
    std::vector<ValueIds> ids(kinds);
    std::vector<Tally> tallies[kinds];
    const auto numberOf = [&](const ElementRecord &r, QByteArrayView value) {
        const int k = int(r.kind);
        const int id = ids[std::size_t(k)].id(value);
        // New values are expected to be numbered on from 0, so an id equal to the tally count is a
        // value met for the first time and gets its tally here. Without this the id would index
        // past the end.
        if (id == int(tallies[k].size()))
            tallies[k].emplace_back();
        return id;
    };
    std::vector<int> finalAt(std::size_t(final.size()));
    std::vector<int> servedAt(std::size_t(served.size()));
    // The changes come ordered by record: one pass over both.
    static const QList<AttributeChange> noChanges;
    const QList<AttributeChange> &changes = provenance ? provenance->changed : noChanges;
    std::vector<char> changed(std::size_t(final.size()), 0);
    // Holds the rebuilt values the numbering points at. Growing the list moves the QByteArray
    // objects but not the bytes they own, so earlier views stay valid.
    QList<QByteArray> asServed;
    qsizetype nextChange = 0;
    for (qsizetype i = 0; i < final.size(); ++i) {
        QList<AttributeChange> own;
        // The cursor only moves forward, which is why the changes must be ascending by record.
        // With changes for records 5 and then 3, the one for 3 would be met only at record 5 and
        // skipped.
        while (nextChange < changes.size() && changes.at(nextChange).record <= i) {
            if (changes.at(nextChange).record == i)
                own.append(changes.at(nextChange));
            ++nextChange;
        }
        if (own.isEmpty()) {
            finalAt[std::size_t(i)] = numberOf(final.at(i), matchValue(final.at(i)));
        } else {
            changed[std::size_t(i)] = 1;
            // The numbering refers to its values: they live until the end.
            asServed.append(ScriptProvenance::servedValue(final.at(i), own));
            finalAt[std::size_t(i)] = numberOf(final.at(i), asServed.last());
        }
        ++tallies[int(final.at(i).kind)][std::size_t(finalAt[std::size_t(i)])].final;
    }
    for (qsizetype i = 0; i < served.size(); ++i) {
        servedAt[std::size_t(i)] = numberOf(served.at(i), matchValue(served.at(i)));
        ++tallies[int(served.at(i).kind)][std::size_t(servedAt[std::size_t(i)])].served;
    }
    // The n-th occurrence on one side is left over when the other side has fewer than n.
    RecordComparison c;
    c.made.resize(final.size());
    c.removed.resize(served.size());
    c.changed.resize(final.size());
    for (qsizetype i = 0; i < final.size(); ++i) {
        Tally &t = tallies[int(final.at(i).kind)][std::size_t(finalAt[std::size_t(i)])];
        // With the value "a" twice in the served document and three times in the scripted one, the
        // counter runs 1, 2, 3 against 2, so only the third is made. When nothing with this value
        // was served, the first is already over.
        c.made[i] = ++t.finalSeen > t.served;
        // An element a script made and then changed was never served: made, and no more.
        c.changed[i] = changed[std::size_t(i)] && !c.made[i];
    }
    for (qsizetype i = 0; i < served.size(); ++i) {
        Tally &t = tallies[int(served.at(i).kind)][std::size_t(servedAt[std::size_t(i)])];
        // The mirror case: three served and one left in the scripted document marks the second and
        // third served occurrences as removed.
        c.removed[i] = ++t.servedSeen > t.final;
    }
    return c;
}

void PageMarks::confirm(RecordComparison &c, const ScriptProvenance &provenance,
                        const PageSnapshot &served) {
    // Without the watch there is nothing to hold the comparison against, so it stays as compare
    // left it.
    if (!provenance.watched)
        return;
    // askedThrough is the index of a record and is itself included. Beyond it a missing creator
    // only means that nobody asked, so it must not clear the mark.
    for (qsizetype i = 0; i < c.made.size() && i <= provenance.askedThrough; ++i) {
        if (c.made.at(i) && !provenance.hasCreator(int(i)))
            c.made[i] = false;
    }
    // Must be worked out before the loop below, which clears entries of the same removed list that
    // is passed in here.
    const QList<qsizetype> seen = provenance.watchedRemovals(served.records, c.removed);
    qsizetype nextNoscript = 0;
    for (qsizetype i = 0; i < c.removed.size(); ++i) {
        // Walks the noscript records alongside the served ones, which relies on their being in
        // ascending order.
        while (nextNoscript < served.noscriptRecords.size() &&
               served.noscriptRecords.at(nextNoscript) < i)
            ++nextNoscript;
        const bool inNoscript = nextNoscript < served.noscriptRecords.size() &&
                                served.noscriptRecords.at(nextNoscript) == i;
        if (c.removed.at(i) && seen.value(i, -1) < 0 && !inNoscript)
            c.removed[i] = false;
    }
}

const QList<PageMarks::MarkedList> &PageMarks::markedLists() {
    // The lists in the order their kinds first come in the table.
    static const QList<MarkedList> lists = [] {
        QList<MarkedList> out;
        for (const ElementKind &k : ElementKinds::all()) {
            if (!k.scriptMarks || !k.list)
                continue;
            // Several kinds can share one list; they are joined by the text of the name, not by
            // its pointer. A kind without marks or without a list has been skipped already.
            auto it = std::find_if(out.begin(), out.end(), [&k](const MarkedList &l) {
                return qstrcmp(l.name, k.list) == 0;
            });
            if (it == out.end())
                it = out.insert(out.end(), MarkedList{k.list, k.kind, {}});
            // The first kind met stands in as the line kind until one that gives the list its
            // lines is found. The other kinds still count for removed values.
            if (k.listLines)
                it->lineKind = k.kind;
            it->removedKinds.append(k.kind);
        }
        return out;
    }();
    return lists;
}

const PageMarks::MarkedList &PageMarks::markedList(const char *name) {
    for (const MarkedList &list : markedLists())
        if (qstrcmp(list.name, name) == 0)
            return list;
    // An unknown name is a mistake in the calling code, not something a page can cause, so it
    // throws instead of returning an empty list.
    throw std::logic_error(std::string("no marked list ") + name);
}

QList<bool> PageMarks::linesMade(const MarkedList &list, const QList<QByteArray> &lines,
                                 const ElementRecords &final, const QList<bool> &made) {
    QList<bool> out(lines.size(), false);
    if (list.lineKind == ElementRecord::Kind::Meta) {
        // One line per element, in order; a list longer than the records read has no marks past
        // them.
        qsizetype line = 0;
        for (qsizetype i = 0; i < final.size() && line < out.size(); ++i) {
            if (final.at(i).kind == ElementRecord::Kind::Meta)
                out[line++] = made.value(i, false);
        }
        return out;
    }
    ValueIds values;
    std::vector<char> allMade;
    for (qsizetype i = 0; i < final.size(); ++i) {
        if (final.at(i).kind != list.lineKind)
            continue;
        // Ids serve as indexes into allMade, so the two must grow together.
        const int id = values.id(final.at(i).value);
        const bool elementMade = made.value(i, false);
        if (id == int(allMade.size()))
            allMade.push_back(elementMade);
        else
            allMade[std::size_t(id)] = allMade[std::size_t(id)] && elementMade;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int id = values.find(lines.at(i));
        // A line whose value belongs to no record of the line kind gets no mark.
        out[i] = id >= 0 && allMade[std::size_t(id)];
    }
    return out;
}

QString PageMarks::madeText(const QList<ScriptSource> &scripts) {
    // A tooltip stays readable: the first few scripts, then how many more.
    constexpr int shown = 3;
    QStringList named;
    int more = 0;
    for (const ScriptSource &s : scripts) {
        const QString text = s.shortText();
        // Scripts with no text to show are left out, so a list of nothing but unknown scripts ends
        // in the plain text below. Five different scripts give three names and "and 2 more".
        if (text.isEmpty() || named.contains(text))
            continue;
        if (named.size() < shown)
            named.append(text);
        else
            ++more;
    }
    if (named.isEmpty())
        return madeByScriptText();
    QString text = madeByScriptText() + QStringLiteral(": ") + named.join(QStringLiteral("; "));
    if (more)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}

QString PageMarks::changedText(const AttributeChange &change) {
    QString text = ScriptProvenance::changeText(change);
    if (change.script.isKnown())
        text += QStringLiteral(" (by %1)").arg(change.script.shortText());
    return text;
}

QStringList PageMarks::lineTips(const MarkedList &list, const QList<QByteArray> &lines,
                                const ElementRecords &final, const RecordComparison &comparison,
                                const ScriptProvenance &provenance) {
    // Per line value: whether all its elements were made, and the records behind it.
    struct Behind final {
        bool allMade = true;
        QList<int> records;
    };
    ValueIds values;
    std::vector<Behind> behind;
    const bool perElement = list.lineKind == ElementRecord::Kind::Meta;
    for (qsizetype i = 0; i < final.size(); ++i) {
        if (final.at(i).kind != list.lineKind)
            continue;
        // META has a line per element, in order; the others one per value.
        const int id = perElement ? int(behind.size()) : values.id(final.at(i).value);
        if (id == int(behind.size()))
            behind.emplace_back();
        Behind &b = behind[std::size_t(id)];
        b.allMade = b.allMade && comparison.made.value(i, false);
        b.records.append(int(i));
    }
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const int id = perElement ? (line < qsizetype(behind.size()) ? int(line) : -1)
                                  : values.find(lines.at(line));
        // Lines without a record still get an empty entry, which keeps the result index for index
        // with the lines.
        if (id < 0) {
            out.append(QString());
            continue;
        }
        const Behind &b = behind[std::size_t(id)];
        QStringList tip;
        if (b.allMade) {
            QList<ScriptSource> scripts;
            for (const int r : b.records)
                scripts.append(provenance.madeBy(r));
            tip.append(madeText(scripts));
        }
        // Many elements of one address rewritten alike say it a few times, then count.
        constexpr int shownChanges = 5;
        int changes = 0;
        for (const int r : b.records) {
            // compare never flags a record as both made and changed, so with its result a line
            // whose elements were all made lists no changes.
            if (!comparison.changed.value(r, false))
                continue;
            for (const AttributeChange &change : provenance.changesOf(r)) {
                // Counts every change, shown or not, across all records of the line: seven changes
                // give five lines and "and 2 more changes".
                if (changes++ < shownChanges)
                    tip.append(changedText(change));
            }
        }
        if (changes > shownChanges)
            tip.append(QStringLiteral("and %1 more changes").arg(changes - shownChanges));
        out.append(tip.join(QLatin1Char('\n')));
    }
    return out;
}

QList<QByteArray> PageMarks::removedValues(const MarkedList &list, const ElementRecords &served,
                                           const QList<bool> &removed) {
    QList<QByteArray> out;
    for (qsizetype i = 0; i < served.size(); ++i) {
        // Looks at all kinds of the list, not only the one that gives its lines, and keeps
        // repeated values.
        if (removed.value(i, false) && list.removedKinds.contains(served.at(i).kind))
            out.append(served.at(i).value);
    }
    return out;
}

// The tests run from the plainest finding to the least, and the first that fits is returned. Only
// hasAlt tells a missing attribute from an empty one, since alt is blank in both cases.
PageMarks::Alt PageMarks::altFinding(const QByteArray &src, const QByteArray &alt, bool hasAlt) {
    if (!hasAlt)
        return Alt::Missing;
    const QString text = QString::fromUtf8(alt).trimmed();
    // Blanks alone say nothing either; a reader treats them as an empty alt.
    if (text.isEmpty())
        return Alt::Empty;
    for (const char *word : placeholderWords) {
        // The whole text must be the word: "Photo" is a placeholder, "Photo of a dog" passes on to
        // the next tests.
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return Alt::Placeholder;
    }
    for (const char *extension : imageExtensions) {
        // Only the ending counts, so "Our new logo.PNG" is caught too, whatever the source is
        // called.
        if (text.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return Alt::Placeholder;
    }
    const QString fileName = imageFileName(src);
    // Catches names without a listed extension: the source "/img/hero" with the text "Hero". The
    // test for an empty name covers data: addresses and paths with no file name.
    if (!fileName.isEmpty() && text.compare(fileName, Qt::CaseInsensitive) == 0)
        return Alt::Placeholder;
    return Alt::Fine;
}

QString PageMarks::altText(Alt finding) {
    switch (finding) {
    case Alt::Missing:
        return QStringLiteral("no alt attribute");
    case Alt::Empty:
        return QStringLiteral("empty alt (decorative)");
    case Alt::Placeholder:
        return QStringLiteral("alt looks like a file name or placeholder");
    case Alt::Fine:
        break;
    }
    return QString();
}

QString PageMarks::madeByScriptText() {
    return QStringLiteral("made by script");
}

QString PageMarks::removedByScriptText() {
    return QStringLiteral("removed by script");
}

QString PageMarks::shownValue(const QByteArray &value) {
    return QString::fromUtf8(AddressReader::maskedLinkPassword(value));
}

QList<int> PageMarks::madeRecords(const RecordComparison &comparison) {
    QList<int> made;
    for (qsizetype i = 0; i < comparison.made.size(); ++i) {
        // The numbers are positions in the scripted records, the same ones confirm later compares
        // with askedThrough.
        if (comparison.made.at(i))
            made.append(int(i));
    }
    return made;
}
