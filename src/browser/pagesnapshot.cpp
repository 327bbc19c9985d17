/*
 * Builds the script that reads a document and turns the JSON it returns into a PageSnapshot.
 * PageSnapshot::fromJson hands the text to SnapshotReader, which moves one cursor forward through
 * it, first gathering each member's strings into flat lists and then cutting those lists into
 * records, changes and removals. Records are built before the changes and noscript indexes,
 * because both are checked against the number of records. A syntax error, a missing required list
 * or a list of the wrong length rejects the whole result, so callers get a full snapshot or
 * nothing.
 */
#include "browser/pagesnapshot.h"

#include "browser/elementkinds.h"
#include "browser/pagescripts.h"

#include <algorithm>
#include <cstring>

// The limits passed here are the same constants that SnapshotReader::read names in its notes on
// cut results, so a limit changed in only one of the two places would make those notes untrue.
QString PageSnapshot::script(Look look) {
    return PageScripts::snapshot(maxRecords, maxRecordText, look == Look::ScriptSigns,
                                 ScriptProvenance::maxChanges);
}

namespace {

// A reader for the one shape the script returns: an object whose members are arrays of strings.
// It works on the UTF-8 form of the result and copies unescaped runs as they are, which is several
// times faster than a general JSON reader on results of many megabytes.
class SnapshotReader final {
public:
    // Keeps only pointers into `json`, so the array must outlive the reader and stay unchanged
    // while it reads.
    explicit SnapshotReader(const QByteArray &json)
        : m_p(json.constData()), m_end(json.constData() + json.size()) {}

    // Works in two stages: the text is first parsed into flat string lists, then the lists are
    // checked and moved into `s`. After a false return `s` may be partly filled and must be thrown
    // away, as fromJson does.
    bool read(PageSnapshot &s) {
        QList<QByteArray> a, img, meta, link, imgAlt, el, elCut, sig, chg, rm, watchCut, nos;
        struct Member final {
            const char *key;
            QList<QByteArray> *values;
            bool seen;
        };
        // The code below refers to entries by position: 0 to 3 are the required lists, 4 is
        // imgAlt, 7 is sig and 8 is chg. New members belong at the end, or those numbers must
        // change too.
        Member members[] = {
            {"a", &a, false},         {"img", &img, false},           {"meta", &meta, false},
            {"link", &link, false},   {"imgAlt", &imgAlt, false},     {"el", &el, false},
            {"elCut", &elCut, false}, {"sig", &sig, false},           {"chg", &chg, false},
            {"rm", &rm, false},       {"watchCut", &watchCut, false}, {"nos", &nos, false}};
        if (!expect('{'))
            return false;
        // An empty object skips the loop and is then refused below, since none of the required
        // lists was seen.
        if (!peek('}')) {
            do {
                QByteArray key;
                if (!readString(key) || !expect(':'))
                    return false;
                Member *target = nullptr;
                for (Member &m : members) {
                    if (key == m.key)
                        target = &m;
                }
                // An unknown member is still parsed, to move the cursor past it, and its strings
                // are dropped. Its value must be an array of strings too, or the read fails.
                QList<QByteArray> ignored;
                if (!readArray(target ? *target->values : ignored))
                    return false;
                if (target)
                    target->seen = true;
            } while (accept(','));
        }
        // A required list may be empty but not absent: a document without images still has to send
        // an empty img array.
        if (!expect('}') ||
            !(members[0].seen && members[1].seen && members[2].seen && members[3].seen))
            return false;
        skipSpace();
        // Nothing but white space may follow the object. The flat lists must divide evenly into
        // their groups: 30 strings in el make two records of 15, while 31 would shift fields
        // between records and are refused.
        if (m_p != m_end || img.size() % 2 != 0 || meta.size() % 2 != 0 ||
            el.size() % recordFields != 0 || chg.size() % changeFields != 0 ||
            rm.size() % removedFields != 0)
            return false;
        // The presence list is optional; when given it must match the images one to one.
        if (members[4].seen && imgAlt.size() != img.size() / 2)
            return false;
        // One string per image, where any non-empty text means the alt attribute is present.
        // Without the member the list stays empty, which readers must take as not known rather
        // than as no alt.
        s.imageHasAlt.reserve(imgAlt.size());
        for (const QByteArray &present : imgAlt)
            s.imageHasAlt.append(!present.isEmpty());
        s.anchorHrefs = std::move(a);
        s.linkHrefs = std::move(link);
        s.images.reserve(img.size() / 2);
        for (qsizetype i = 0; i < img.size(); i += 2)
            s.images.append({img.at(i), img.at(i + 1)});
        s.metas.reserve(meta.size() / 2);
        for (qsizetype i = 0; i < meta.size(); i += 2)
            s.metas.append({meta.at(i), meta.at(i + 1)});
        if (!readRecords(el, s.records))
            return false;
        // Any string in elCut marks the records as cut; its text isn't looked at.
        s.recordsCut = !elCut.isEmpty();
        if (s.recordsCut)
            s.provenance.bounds.append(
                QStringLiteral("The document held more than %1 elements of the records' kinds: "
                               "the records, their marks and what scripts did to them cover the "
                               "first %1.")
                    .arg(PageSnapshot::maxRecords));
        // Without the sig member the value stays Unknown. When it is there, an empty array or an
        // empty first string means None, because value(0) gives an empty array past the end.
        if (members[7].seen)
            s.scripts =
                sig.value(0).isEmpty() ? PageSnapshot::Scripts::None : PageSnapshot::Scripts::Some;
        if (!readChanges(chg, s.records.size(), s.provenance) || !readRemoved(rm, s.provenance))
            return false;
        // The presence of chg tells that a watch ran, even with no entries, so a page whose
        // scripts changed nothing differs from one that was not watched.
        s.provenance.watched = members[8].seen;
        // Each index must name an existing record and be greater than the one before, so
        // duplicates are refused: 3, 7 passes, while 3, 3 and 7, 3 fail.
        for (const QByteArray &index : std::as_const(nos)) {
            bool ok = false;
            const int at = index.toInt(&ok);
            if (!ok || at < 0 || at >= s.records.size() ||
                (!s.noscriptRecords.isEmpty() && s.noscriptRecords.last() >= at))
                return false;
            s.noscriptRecords.append(at);
        }
        if (!watchCut.isEmpty())
            s.provenance.bounds.append(
                QStringLiteral("The watch of the page's scripts kept the first %1 changed "
                               "attributes and %1 removed elements.")
                    .arg(ScriptProvenance::maxChanges));
        return true;
    }

private:
    // Strings per group in the flat lists el, chg and rm. They must match the order and number of
    // fields the script writes, and the f[...] positions used in the readers below.
    static constexpr qsizetype recordFields = 15;
    static constexpr qsizetype changeFields = 7;
    static constexpr qsizetype removedFields = 7;

    static ScriptSource scriptAt(QByteArray &url) {
        ScriptSource s;
        s.url = QString::fromUtf8(url);
        return s;
    }

    // Per change: record, attribute, old value, new value, flags ('o': absent as served, 'n':
    // absent now), times set, the script that first set it; ascending by record.
    static bool readChanges(QList<QByteArray> &fields, qsizetype records, ScriptProvenance &p) {
        // read has already checked that the size is a multiple of changeFields, so f[0] to f[6]
        // exist in every round. The strings are moved out, which leaves `fields` spent.
        for (qsizetype i = 0; i < fields.size(); i += changeFields) {
            QByteArray *f = fields.data() + i;
            AttributeChange c;
            bool ok = false;
            // The record must exist and may not be lower than the previous one. Equal numbers are
            // allowed, since one element can have several changed attributes.
            c.record = f[0].toInt(&ok);
            if (!ok || c.record < 0 || c.record >= records ||
                (!p.changed.isEmpty() && p.changed.last().record > c.record))
                return false;
            c.attribute = std::move(f[1]);
            c.oldValue = std::move(f[2]);
            c.newValue = std::move(f[3]);
            c.oldAbsent = f[4].contains('o');
            c.newAbsent = f[4].contains('n');
            // A count that is missing or not a number converts to 0 and is raised to 1, as a
            // listed change was set at least once.
            c.times = std::max(1, f[5].toInt());
            c.script = scriptAt(f[6]);
            p.changed.append(std::move(c));
        }
        return true;
    }

    // Per removed element: kind, value (an address), META's name, http-equiv, property and
    // content, the script that removed it.
    static bool readRemoved(QList<QByteArray> &fields, ScriptProvenance &p) {
        for (qsizetype i = 0; i < fields.size(); i += removedFields) {
            QByteArray *f = fields.data() + i;
            const ElementKind *kind = ElementKinds::fromScriptName(f[0]);
            if (!kind)
                return false;
            ScriptProvenance::Removed r;
            r.kind = kind->kind;
            // A META has no single address, so its value is composed by metaForm from a temporary
            // record. The same function makes the value of META records in readRecords, which
            // keeps the two forms comparable.
            if (r.kind == ElementRecord::Kind::Meta) {
                ElementRecord meta;
                meta.rel = std::move(f[2]);
                meta.httpEquiv = std::move(f[3]);
                meta.property = std::move(f[4]);
                meta.content = std::move(f[5]);
                r.value = ElementRecord::metaForm(meta);
            } else {
                r.value = std::move(f[1]);
            }
            r.script = scriptAt(f[6]);
            p.removed.append(std::move(r));
        }
        return true;
    }

    // Cuts the flat list into records of recordFields strings, moving each string out of `fields`.
    // An unknown kind name fails the read instead of being skipped, because a skipped record would
    // shift the indexes that chg and nos refer to.
    static bool readRecords(QList<QByteArray> &fields, ElementRecords &out) {
        using Kind = ElementRecord::Kind;
        out.reserve(fields.size() / recordFields);
        for (qsizetype i = 0; i < fields.size(); i += recordFields) {
            QByteArray *f = fields.data() + i;
            ElementRecord r;
            const ElementKind *kind = ElementKinds::fromScriptName(f[0]);
            if (!kind)
                return false;
            r.kind = kind->kind;
            // The index is the record's place in the list; with 15 fields each, the strings from
            // 30 to 44 become record 2.
            r.index = int(out.size());
            r.value = std::move(f[1]);
            r.written = std::move(f[2]);
            r.text = std::move(f[3]);
            // One string carries all four flags as letters in any order: "al" sets hasAlt and
            // inLink and leaves the other two false.
            r.hasAlt = f[4].contains('a');
            r.inLink = f[4].contains('l');
            r.onlyInLink = f[4].contains('o');
            r.hidden = f[4].contains('h');
            r.role = std::move(f[5]);
            r.ariaLabel = std::move(f[6]);
            r.labelledBy = std::move(f[7]);
            r.title = std::move(f[8]);
            r.size = std::move(f[9]);
            r.linkText = std::move(f[10]);
            r.rel = std::move(f[11]);
            r.httpEquiv = std::move(f[12]);
            r.property = std::move(f[13]);
            r.content = std::move(f[14]);
            // Must come after the fields above are set, as metaForm is given the record itself; it
            // replaces the value read from f[1].
            if (r.kind == Kind::Meta)
                r.value = ElementRecord::metaForm(r);
            out.append(std::move(r));
        }
        return true;
    }

    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Skips white space but leaves the character itself in place; at the end of the text it
    // returns false without reading further.
    bool peek(char c) {
        skipSpace();
        return m_p != m_end && *m_p == c;
    }
    bool accept(char c) {
        if (!peek(c))
            return false;
        ++m_p;
        return true;
    }
    bool expect(char c) { return accept(c); }

    // Appends to `out` without clearing it, so a member that occurs twice in the object adds up. A
    // trailing comma fails, because a string must follow each comma.
    bool readArray(QList<QByteArray> &out) {
        if (!expect('['))
            return false;
        if (accept(']'))
            return true;
        do {
            QByteArray value;
            if (!readString(value))
                return false;
            out.append(std::move(value));
        } while (accept(','));
        return expect(']');
    }

    // Reads exactly four hex digits, shifting each into the low end: "00e9" gives 0xE9. On a bad
    // digit the cursor stays behind it, so a caller that wants to go on must restore its own
    // position.
    bool hex4(unsigned &out) {
        if (m_end - m_p < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Writes a code point as one to four bytes, with six bits in each byte after the first: 0xE9
    // becomes C3 A9. Surrogates must be replaced before the call, as they are not checked here.
    static void appendUtf8(QByteArray &out, unsigned cp) {
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }

    bool readString(QByteArray &out) {
        if (!expect('"'))
            return false;
        // Most values hold no escape: one allocation for the whole value.
        const char *close = static_cast<const char *>(std::memchr(m_p, '"', size_t(m_end - m_p)));
        // The first quote ends the string only if no backslash stands before it. In "a\"b" the
        // first quote found is the escaped one, so the loop below takes over; it also handles a
        // string that never closes, by reaching the end and failing.
        if (close && !std::memchr(m_p, '\\', size_t(close - m_p))) {
            out = QByteArray(m_p, close - m_p);
            m_p = close + 1;
            return true;
        }
        // Start of the plain text not yet copied. It is copied in one piece when an escape or the
        // closing quote is reached.
        const char *run = m_p;
        while (m_p != m_end) {
            const char c = *m_p;
            if (c == '"') {
                out.append(run, m_p - run);
                ++m_p;
                return true;
            }
            if (c != '\\') {
                ++m_p;
                continue;
            }
            out.append(run, m_p - run);
            if (++m_p == m_end)
                return false;
            const char e = *m_p++;
            switch (e) {
            case '"':
                out.append('"');
                break;
            case '\\':
                out.append('\\');
                break;
            case '/':
                out.append('/');
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' &&
                    m_p[1] == 'u') {
                    const char *back = m_p;
                    m_p += 2;
                    unsigned low = 0;
                    if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_p = back;
                }
                // A lone surrogate has no UTF-8 form; it becomes U+FFFD, as in every other
                // conversion of the program.
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    cp = 0xFFFD;
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
            // The next plain run begins after the escape, so the escape's own characters are never
            // copied.
            run = m_p;
        }
        return false;
    }

    const char *m_p;
    const char *m_end;
};

} // namespace

std::optional<PageSnapshot> PageSnapshot::fromJson(const QByteArray &json) {
    PageSnapshot s;
    SnapshotReader reader(json);
    if (!reader.read(s))
        return std::nullopt;
    return s;
}

// Compares pair by pair and stops at the first difference, so the same elements in another order
// count as different. Other fields, such as role, rel or hidden, may differ without changing the
// answer.
bool PageSnapshot::sameElements(const ElementRecords &a, const ElementRecords &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const ElementRecord &x = a.at(i);
        const ElementRecord &y = b.at(i);
        if (x.kind != y.kind || x.value != y.value || x.text != y.text || x.hasAlt != y.hasAlt)
            return false;
    }
    return true;
}
