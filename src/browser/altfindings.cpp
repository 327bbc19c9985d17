#include "browser/altfindings.h"

#include "browser/elementkinds.h"
#include "browser/pagemarks.h"
#include "text/listlinefinder.h"

#include <memory>
#include <vector>

namespace AltFindings {

QStringList headers() {
    return {QStringLiteral("Line"),    QStringLiteral("Finding"), QStringLiteral("Element"),
            QStringLiteral("Address"), QStringLiteral("Alt"),     QStringLiteral("Rule"),
            QStringLiteral("Message")};
}

namespace {

QString elementText(const ElementRecord &r) {
    const QString kind = QString::fromUtf8(ElementKinds::of(r.kind).reportName);
    // A role="img" element has no address: its tag says which element it is.
    if (r.kind == ElementRecord::Kind::RoleImage && !r.written.isEmpty())
        return kind + QStringLiteral(" <") + QString::fromUtf8(r.written).toLower() +
               QLatin1Char('>');
    return kind;
}

QString altCell(const ElementRecord &r) {
    if (r.kind == ElementRecord::Kind::RoleImage)
        return QString();
    if (!r.hasAlt)
        return QStringLiteral("(no alt attribute)");
    return QLatin1Char('"') + QString::fromUtf8(r.text) + QLatin1Char('"');
}

} // namespace

QList<FindingRow> rows(const ElementRecords &records, const QList<AltTriage::Finding> &findings,
                       const QList<List> &lists, qsizetype *total) {
    std::vector<std::unique_ptr<ListLineFinder>> finders;
    for (const List &list : lists)
        finders.push_back(std::make_unique<ListLineFinder>(list.lines));
    QList<FindingRow> out;
    qsizetype count = 0;
    for (qsizetype i = 0; i < records.size() && i < findings.size(); ++i) {
        const ElementRecord &r = records.at(i);
        const AltTriage::Finding &f = findings.at(i);
        const bool decided = f.state == AltTriage::Finding::State::Fail ||
                             f.state == AltTriage::Finding::State::Review;
        if (!decided && !f.advice)
            continue;
        count += int(decided) + int(f.advice);
        if (out.size() >= FindingRow::maxRows)
            continue;
        FindingRow where;
        QString lineCell = QStringLiteral("none");
        const char *listName = ElementKinds::of(r.kind).list;
        for (qsizetype l = 0; listName && ElementKinds::of(r.kind).hasAddress && l < lists.size();
             ++l) {
            if (lists.at(l).name != listName)
                continue;
            const int line = finders[std::size_t(l)]->lineOf(r.value);
            if (line >= 0) {
                where.places.append({int(l), line});
                lineCell = lists.at(l).caption + QLatin1Char(' ') + QString::number(line + 1);
            }
            break;
        }
        const QStringList element{elementText(r),
                                  r.value.isEmpty() ? QString() : PageMarks::shownValue(r.value),
                                  altCell(r)};
        if (decided) {
            FindingRow row = where;
            const bool fail = f.state == AltTriage::Finding::State::Fail;
            row.category = fail ? "fail" : "review";
            row.cells = QStringList{lineCell, fail ? QStringLiteral("fail (axe)")
                                                   : QStringLiteral("to review (axe)")} +
                        element +
                        QStringList{QString::fromUtf8(f.rule) + QStringLiteral(" (") +
                                        QString::fromUtf8(f.impact) + QLatin1Char(')'),
                                    f.message + QStringLiteral(" (") + f.help + QLatin1Char(')')};
            out.append(row);
        }
        if (f.advice) {
            FindingRow row = where;
            row.category = "advice";
            row.cells = QStringList{lineCell, QStringLiteral("advice")} + element +
                        QStringList{QString(), AltTriage::adviceText()};
            out.append(row);
        }
    }
    // A last element's two rows may pass the bound by one.
    if (out.size() > FindingRow::maxRows)
        out.resize(FindingRow::maxRows);
    if (total)
        *total = count;
    return out;
}

} // namespace AltFindings
