#include "browser/runvalues.h"

#include "text/runelements.h"

QHash<QByteArray, int> RunValues::collect(const QList<QByteArray> &lines, const QList<int> &runs) {
    QHash<QByteArray, int> values;
    for (int run = 0; run < runs.size(); ++run) {
        for (int i = runs.at(run); i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            if (line.startsWith(' ') ||
                (i > runs.at(run) && run + 1 < runs.size() && i == runs.at(run + 1)))
                break;
            if (!line.startsWith('+'))
                continue;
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
                    if (!attribute.second.isEmpty())
                        values.insert(attribute.second, values.value(attribute.second, run));
            }
        }
    }
    return values;
}

QHash<int, ScriptProvenance::Made> RunValues::match(const QHash<QByteArray, int> &values,
                                                    const ElementRecords &records,
                                                    const QList<ScriptProvenance::Made> &made) {
    QHash<int, ScriptProvenance::Made> out;
    for (const ScriptProvenance::Made &m : made) {
        if (!m.script.isKnown() || m.record < 0 || m.record >= records.size())
            continue;
        const QByteArray &written = records.at(m.record).written;
        const auto found = written.isEmpty() ? values.cend() : values.constFind(written);
        if (found != values.cend() && !out.contains(found.value()))
            out.insert(found.value(), m);
    }
    return out;
}
