#include "browser/scriptsummary.h"

#include "text/asciicase.h"
#include "text/valueids.h"

#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Target = ScriptSummary::Target;
using Line = ScriptSummary::Line;

// The line of a list that shows a value: the line equal to it, else the first line the lists'
// duplicate rule folded it into (one holding it, ASCII case ignored). Searches for folded values
// may read the lines a fixed number of times over and no more, so that a page of many values
// without a line costs linear time; past that such a value has no line.
class LineFinder final {
public:
    // The numbering refers to the lines: the finder keeps them.
    explicit LineFinder(const QList<QByteArray> &lines) : m_lines(lines), m_ids(lines.size()) {
        m_first.reserve(std::size_t(m_lines.size()));
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_ids.id(m_lines.at(i)) == int(m_first.size()))
                m_first.push_back(int(i));
        }
    }

    int find(const QByteArray &value) {
        const int id = m_ids.find(value);
        if (id >= 0)
            return m_first[std::size_t(id)];
        // The rule never folds an empty value; a line break spans two lines.
        if (value.isEmpty() || value.contains('\n'))
            return -1;
        // Most values have a line of their own: the lowered text is made at the first that has not.
        if (m_starts.empty()) {
            m_starts.reserve(std::size_t(m_lines.size()));
            for (const QByteArray &line : m_lines) {
                m_starts.push_back(m_lowered.size());
                m_lowered += line;
                m_lowered += '\n';
            }
            std::transform(m_lowered.begin(), m_lowered.end(), m_lowered.begin(),
                           AsciiCase::lowerByte);
            m_budget = 16 * (m_lowered.size() + 1);
        }
        if (m_budget <= 0)
            return -1;
        const qsizetype at = m_lowered.indexOf(AsciiCase::lower(value));
        m_budget -= at < 0 ? m_lowered.size() : at + value.size();
        if (at < 0)
            return -1;
        return int(std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - m_starts.cbegin()) -
               1;
    }

private:
    const QList<QByteArray> m_lines;
    ValueIds m_ids;
    std::vector<int> m_first;
    QByteArray m_lowered;
    std::vector<qsizetype> m_starts;
    qsizetype m_budget = 0;
};

const PageMarks::MarkedList *listOf(ElementRecord::Kind kind) {
    for (const PageMarks::MarkedList &list : PageMarks::markedLists()) {
        if (list.removedKinds.contains(kind))
            return &list;
    }
    return nullptr;
}

// Where each scripted record is shown, asked record by record.
class ListTargets final {
public:
    ListTargets(const ElementRecords &scripted, const ScriptSummary::ListLines &lists)
        : m_scripted(scripted), m_lists(lists) {
        // META has a line per element, in order.
        int meta = 0;
        m_metaLine = QList<int>(scripted.size(), -1);
        for (qsizetype i = 0; i < scripted.size(); ++i) {
            if (scripted.at(i).kind == ElementRecord::Kind::Meta)
                m_metaLine[i] = meta++;
        }
    }

    Target of(int record) {
        const ElementRecord &r = m_scripted.at(record);
        const PageMarks::MarkedList *list = listOf(r.kind);
        if (!list)
            return {};
        const QByteArray name(list->name);
        const QList<QByteArray> lines = m_lists.value(name);
        Target t{name, -1, false};
        if (r.kind == ElementRecord::Kind::Meta) {
            if (m_metaLine.at(record) < lines.size())
                t.line = m_metaLine.at(record);
            return t;
        }
        auto it = m_finders.find(name);
        if (it == m_finders.end())
            it = m_finders.emplace(name, std::make_shared<LineFinder>(lines));
        t.line = (*it)->find(r.value);
        return t;
    }

private:
    const ElementRecords &m_scripted;
    const ScriptSummary::ListLines m_lists;
    QList<int> m_metaLine;
    QHash<QByteArray, std::shared_ptr<LineFinder>> m_finders;
};

// Per removed served record, its line in its list's box of removed values, which lists the
// removed values of the list's kinds in the served order under a heading.
QList<Target> removedTargets(const ElementRecords &served, const QList<bool> &removed) {
    QList<Target> out(served.size());
    QHash<const PageMarks::MarkedList *, int> shown;
    for (qsizetype i = 0; i < served.size(); ++i) {
        if (!removed.value(i, false))
            continue;
        if (const PageMarks::MarkedList *list = listOf(served.at(i).kind))
            out[i] = Target{QByteArray(list->name), ++shown[list], true};
    }
    return out;
}

QString counted(int count, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString element(const ElementRecord &r) {
    // An element with role="img" has no address: its tag name says what it is.
    const QByteArray &value = r.kind == ElementRecord::Kind::RoleImage ? r.written : r.value;
    return QLatin1String(ElementRecord::kindName(r.kind)) + QLatin1Char(' ') +
           (value.isEmpty() ? QStringLiteral("(no address)") : PageMarks::shownValue(value));
}

// Where the script stood when it made an element, as far as the engine said.
QString place(const ScriptSource &script) {
    QStringList parts;
    if (script.line > 0)
        parts.append(QStringLiteral("line %1").arg(script.line));
    if (!script.function.isEmpty())
        parts.append(QStringLiteral("in %1()").arg(script.function));
    return parts.isEmpty()
               ? QString()
               : QStringLiteral("  (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString quoted(const QByteArray &value, bool absent) {
    return absent ? QStringLiteral("(none)")
                  : QLatin1Char('"') + PageMarks::shownValue(value) + QLatin1Char('"');
}

QString change(const ElementRecord &r, const AttributeChange &c) {
    // The new address is the element's value: the change says it.
    const bool address =
        (c.attribute == "href" || c.attribute == "src") && ElementRecord::hasAddress(r.kind);
    QString text =
        address ? QLatin1String(ElementRecord::kindName(r.kind)) : element(r) + QLatin1Char(':');
    text += QLatin1Char(' ') + QString::fromUtf8(c.attribute) + QLatin1Char(' ') +
            quoted(c.oldValue, c.oldAbsent) + QStringLiteral(" -> ") +
            quoted(c.newValue, c.newAbsent);
    if (c.times > 1)
        text += QStringLiteral(" (set %1 times)").arg(c.times);
    return text;
}

bool sameDocument(const QString &a, const QString &b) {
    return QUrl(a).adjusted(QUrl::RemoveFragment) == QUrl(b).adjusted(QUrl::RemoveFragment);
}

// byScript keeps a group's address only: a group without one holds the scripts the engine named
// without an address when its made elements say so (changes and removals name no line), and
// otherwise what no script is known for.
bool namesScript(const ScriptProvenance::ScriptEffects &group, const ScriptProvenance &provenance) {
    if (!group.script.url.isEmpty())
        return true;
    return !group.made.isEmpty() && provenance.madeBy(group.made.first()).isKnown();
}

QString scriptName(const ScriptSource &script, bool known, const QString &document,
                   const std::vector<int> &lines) {
    if (!known)
        return QStringLiteral("unknown script (the engine did not say which)");
    QString name;
    if (script.url.isEmpty()) {
        name = QStringLiteral("script without an address");
    } else {
        const QString address = PageMarks::shownValue(script.url.toUtf8());
        if (!sameDocument(script.url, document))
            return address;
        name = QStringLiteral("inline scripts of ") + address;
    }
    // Neither has an address of its own: the lines tell its parts apart.
    if (lines.empty())
        return name;
    // A heading stays one readable line; the elements say the rest.
    constexpr std::size_t shown = 8;
    QStringList numbers;
    for (std::size_t i = 0; i < lines.size() && i < shown; ++i)
        numbers.append(QString::number(lines[i]));
    if (lines.size() > shown)
        numbers.append(QStringLiteral("and %1 more").arg(lines.size() - shown));
    return name + (lines.size() == 1 ? QStringLiteral(" (line ") : QStringLiteral(" (lines ")) +
           numbers.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString counts(int made, int removed, int changed) {
    QStringList parts;
    if (made)
        parts.append(QStringLiteral("made %1").arg(made));
    if (removed)
        parts.append(QStringLiteral("removed %1").arg(removed));
    if (changed)
        parts.append(QStringLiteral("changed %1").arg(changed));
    return parts.join(QStringLiteral(", "));
}

// Appends a section's heading and its first maxListed element lines.
template <typename Each>
void section(QList<Line> &out, const char *heading, qsizetype count, Each each) {
    if (count == 0)
        return;
    out.append({QStringLiteral("  %1 (%2):").arg(QLatin1String(heading)).arg(count), {}});
    const qsizetype listed = std::min<qsizetype>(count, ScriptSummary::maxListed);
    for (qsizetype i = 0; i < listed; ++i)
        each(i);
    if (count > listed)
        out.append({QStringLiteral("    ... and %1 more").arg(count - listed), {}});
}

} // namespace

QList<Line> ScriptSummary::lines(const Marks &marks, const ListLines &lists) {
    const QList<ScriptProvenance::ScriptEffects> groups = ScriptProvenance::byScript(
        marks.provenance, marks.comparison.made, marks.served, marks.comparison.removed);
    int made = 0, removed = 0, changed = 0;
    for (const ScriptProvenance::ScriptEffects &g : groups) {
        made += int(g.made.size());
        removed += int(g.removed.size());
        changed += int(g.changed.size());
    }
    QList<Line> out;
    if (groups.isEmpty())
        out.append(
            {QStringLiteral("No script made, removed or changed an element of the lists."), {}});
    else
        out.append({counted(int(groups.size()), "script", "scripts") + QStringLiteral(": ") +
                        counts(made, removed, changed),
                    {}});
    for (const QString &bound : marks.provenance.bounds)
        out.append({QStringLiteral("Bound reached: ") + bound, {}});

    ListTargets targets(marks.scripted, lists);
    const QList<Target> removedAt = removedTargets(marks.served, marks.comparison.removed);
    for (const ScriptProvenance::ScriptEffects &g : groups) {
        const bool known = namesScript(g, marks.provenance);
        // An inline script or one without an address is named by the lines it made elements at.
        std::vector<int> madeLines;
        if (known && (g.script.url.isEmpty() || sameDocument(g.script.url, marks.document))) {
            for (const int r : g.made) {
                const int line = marks.provenance.madeBy(r).line;
                if (line > 0)
                    madeLines.push_back(line);
            }
            std::sort(madeLines.begin(), madeLines.end());
            madeLines.erase(std::unique(madeLines.begin(), madeLines.end()), madeLines.end());
        }
        out.append({QString(), {}});
        out.append({scriptName(g.script, known, marks.document, madeLines) + QStringLiteral(": ") +
                        counts(int(g.made.size()), int(g.removed.size()), int(g.changed.size())),
                    {}});
        section(out, "made", g.made.size(), [&](qsizetype i) {
            const int r = g.made.at(i);
            out.append({QStringLiteral("    ") + element(marks.scripted.at(r)) +
                            place(marks.provenance.madeBy(r)),
                        targets.of(r), true});
        });
        section(out, "removed", g.removed.size(), [&](qsizetype i) {
            const int r = g.removed.at(i);
            out.append(
                {QStringLiteral("    ") + element(marks.served.at(r)), removedAt.at(r), true});
        });
        section(out, "changed", g.changed.size(), [&](qsizetype i) {
            const int r = g.changed.at(i);
            const Target target = targets.of(r);
            // A change belongs to the script that made it first: another group lists the others.
            for (const AttributeChange &c : marks.provenance.changesOf(r)) {
                if (c.script.isKnown() != known || c.script.url != g.script.url)
                    continue;
                out.append(
                    {QStringLiteral("    ") + change(marks.scripted.at(r), c), target, true});
            }
        });
    }
    return out;
}
