/*
 * Ties runs of changed lines to scripts in two passes. The first indexes the attribute values in
 * each run's marked lines by where they first stand; the second looks up there the address, as
 * written, of every record whose script is known. Both passes let the first hit win, so the order
 * of lines and of records decides the result.
 */
#include "browser/runvalues.h"

#include "text/runelements.h"

QHash<QByteArray, RunValues::Place> RunValues::collect(const QList<QByteArray> &lines,
                                                       const QList<int> &runs, char mark) {
    QHash<QByteArray, Place> values;
    for (int run = 0; run < runs.size(); ++run) {
        for (int i = runs.at(run); i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            // An unchanged line or the next run's start ends this run; a line with the other mark
            // is only skipped below. With mark '+', the lines "+a", "-b", "+c", " d" give "+a" and
            // "+c".
            if (line.startsWith(' ') ||
                (i > runs.at(run) && run + 1 < runs.size() && i == runs.at(run + 1)))
                break;
            if (!line.startsWith(mark))
                continue;
            // The search resumes one byte after each '<', so text that fails to parse cannot hide
            // a later tag on the line.
            for (qsizetype at = line.indexOf('<'); at >= 0; at = line.indexOf('<', at + 1)) {
                const qsizetype end = line.indexOf('>', at);
                if (end < 0)
                    break;
                // A '>' inside a quoted value ends the tag early: that tag is then not read.
                const std::optional<RunElements::Tag> tag =
                    RunElements::parseStartTag(QByteArrayView(line).sliced(at, end + 1 - at));
                if (!tag)
                    continue;
                for (const auto &attribute : tag->attributes)
                    if (!attribute.second.isEmpty() && !values.contains(attribute.second))
                        values.insert(attribute.second, {run, i});
            }
        }
    }
    return values;
}

QHash<int, RunValues::Tie> RunValues::match(const QHash<QByteArray, Place> &values,
                                            const ElementRecords &records,
                                            const QList<ScriptProvenance::Made> &scripts) {
    QHash<int, Tie> out;
    for (const ScriptProvenance::Made &m : scripts) {
        if (!m.script.isKnown() || m.record < 0 || m.record >= records.size())
            continue;
        const QByteArray &written = records.at(m.record).written;
        const auto found = written.isEmpty() ? values.cend() : values.constFind(written);
        // A run that already has a tie keeps it, even when a later record matches an earlier line
        // of it.
        if (found != values.cend() && !out.contains(found->run))
            out.insert(found->run, {found->line, m});
    }
    return out;
}
