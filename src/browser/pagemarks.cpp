#include "browser/pagemarks.h"

#include "text/addressreader.h"

#include <QJsonArray>
#include <QSet>
#include <QUrl>

namespace {

// Words authors and tools leave in alt when they have nothing to say; compared without case.
const char *const placeholderWords[] = {"image",  "picture", "photo",       "img",
                                        "spacer", "graphic", "placeholder", "untitled"};
const char *const imageExtensions[] = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg",
                                       ".bmp", ".ico", ".avif", ".tif", ".tiff"};

QString imageFileName(const QByteArray &src) {
    const QUrl url(QString::fromUtf8(src));
    // A data: address has no file name; its path is the data.
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QString();
    return url.fileName(QUrl::FullyDecoded);
}

// A line's value as the report shows it: its password masked (the lists keep it).
QString shownValue(const QByteArray &value) {
    return QString::fromUtf8(AddressReader::maskedLinkPassword(value));
}

QJsonArray shownValues(const QList<QByteArray> &values) {
    QJsonArray out;
    for (const QByteArray &v : values)
        out.append(shownValue(v));
    return out;
}

} // namespace

PageMarks::Comparison PageMarks::compare(const QList<QByteArray> &final,
                                         const QList<QByteArray> &served) {
    const QSet<QByteArray> servedSet(served.cbegin(), served.cend());
    const QSet<QByteArray> finalSet(final.cbegin(), final.cend());
    Comparison c;
    c.madeByScript.reserve(final.size());
    for (const QByteArray &v : final)
        c.madeByScript.append(!servedSet.contains(v));
    for (const QByteArray &v : served) {
        if (!finalSet.contains(v))
            c.removedByScript.append(v);
    }
    return c;
}

PageMarks::Alt PageMarks::altFinding(const QByteArray &src, const QByteArray &alt, bool hasAlt) {
    if (!hasAlt)
        return Alt::Missing;
    const QString text = QString::fromUtf8(alt).trimmed();
    // Blanks alone say nothing either; a reader treats them as an empty alt.
    if (text.isEmpty())
        return Alt::Empty;
    for (const char *word : placeholderWords) {
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return Alt::Placeholder;
    }
    for (const char *extension : imageExtensions) {
        if (text.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return Alt::Placeholder;
    }
    const QString fileName = imageFileName(src);
    if (!fileName.isEmpty() && text.compare(fileName, Qt::CaseInsensitive) == 0)
        return Alt::Placeholder;
    return Alt::Fine;
}

QList<PageMarks::Alt> PageMarks::altFindings(const PageLists &lists) {
    QList<Alt> findings;
    findings.reserve(lists.imageTable.size());
    for (qsizetype i = 0; i < lists.imageTable.size(); ++i) {
        const auto &row = lists.imageTable.at(i);
        findings.append(altFinding(row.first, row.second, lists.imageHasAlt.value(i, true)));
    }
    return findings;
}

QString PageMarks::altSummary(const QList<Alt> &findings) {
    const qsizetype missing = findings.count(Alt::Missing);
    const qsizetype empty = findings.count(Alt::Empty);
    const qsizetype placeholders = findings.count(Alt::Placeholder);
    return QStringLiteral("%1 %2: %3 without alt, %4 empty, %5 %6")
        .arg(findings.size())
        .arg(findings.size() == 1 ? QStringLiteral("image") : QStringLiteral("images"))
        .arg(missing)
        .arg(empty)
        .arg(placeholders)
        .arg(placeholders == 1 ? QStringLiteral("placeholder") : QStringLiteral("placeholders"));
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

QJsonObject PageMarks::report(const PageLists &final, const std::optional<PageLists> &served) {
    const QList<Alt> findings = altFindings(final);
    const auto list = [&](const QList<QByteArray> &lines, const QList<QByteArray> *servedLines,
                          bool images) {
        const Comparison c = servedLines ? compare(lines, *servedLines) : Comparison{};
        QJsonArray rows;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonArray marks;
            if (c.madeByScript.value(i, false))
                marks.append(madeByScriptText());
            QJsonObject row{{QStringLiteral("value"), shownValue(lines.at(i))}};
            if (images) {
                if (findings.at(i) != Alt::Fine)
                    marks.append(altText(findings.at(i)));
                row.insert(QStringLiteral("alt"), QString::fromUtf8(final.imageTable.at(i).second));
                row.insert(QStringLiteral("hasAlt"), final.imageHasAlt.value(i, true));
            }
            row.insert(QStringLiteral("marks"), marks);
            rows.append(row);
        }
        return QJsonObject{{QStringLiteral("lines"), rows},
                           {QStringLiteral("removedByScript"), shownValues(c.removedByScript)}};
    };
    const bool off = served.has_value();
    QJsonObject lists{
        {QStringLiteral("hyperlinks"),
         list(final.hyperlinks, off ? &served->hyperlinks : nullptr, false)},
        {QStringLiteral("images"), list(final.images, off ? &served->images : nullptr, true)},
        {QStringLiteral("linked-files"), list(final.links, off ? &served->links : nullptr, false)},
    };
    return QJsonObject{
        {QStringLiteral("scriptsOff"), off ? QStringLiteral("read") : QStringLiteral("failed")},
        {QStringLiteral("lists"), lists},
        {QStringLiteral("altText"),
         QJsonObject{{QStringLiteral("images"), int(findings.size())},
                     {QStringLiteral("withoutAlt"), int(findings.count(Alt::Missing))},
                     {QStringLiteral("empty"), int(findings.count(Alt::Empty))},
                     {QStringLiteral("placeholders"), int(findings.count(Alt::Placeholder))},
                     {QStringLiteral("summary"), altSummary(findings)}}},
    };
}
