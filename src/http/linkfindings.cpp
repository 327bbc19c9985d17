#include "http/linkfindings.h"

#include "http/linkrules.h"
#include "http/linksummary.h"
#include "text/addressreader.h"
#include "text/listlinefinder.h"

#include <memory>
#include <vector>

namespace LinkFindings {

QStringList headers() {
    return {QStringLiteral("Lines"), QStringLiteral("Verdict"), QStringLiteral("Address"),
            QStringLiteral("Answer"), QStringLiteral("Elements")};
}

QList<FindingRow> rows(const QList<List> &lists, const QList<AddressUse> &uses,
                       const QHash<QByteArray, LinkResult> &results, qsizetype *total) {
    std::vector<std::unique_ptr<ListLineFinder>> finders;
    for (const List &list : lists)
        finders.push_back(std::make_unique<ListLineFinder>(list.lines));
    QList<FindingRow> out;
    QHash<QByteArray, qsizetype> rowOf;
    // Addresses past the bound: counted, not kept.
    QHash<QByteArray, bool> past;
    for (const AddressUse &use : uses) {
        const auto found = results.constFind(use.address);
        if (found == results.cend())
            continue;
        qsizetype row = rowOf.value(use.address, -1);
        if (row < 0 && out.size() >= FindingRow::maxRows) {
            past.insert(use.address, true);
            continue;
        }
        if (row < 0) {
            const LinkResult &r = *found;
            QString answer = r.reason;
            if (!r.finalAddress.isEmpty() && r.finalAddress != r.address)
                answer += QStringLiteral(" -> ") +
                          QString::fromUtf8(AddressReader::maskedLinkPassword(r.finalAddress));
            FindingRow added;
            added.category = LinkSummary::category(r.verdict);
            added.cells =
                QStringList{QString(), LinkRules::verdictName(r.verdict),
                            QString::fromUtf8(AddressReader::maskedLinkPassword(use.address)),
                            answer, QString::fromUtf8(use.elements)};
            row = out.size();
            rowOf.insert(use.address, row);
            out.append(added);
        } else if (!use.elements.isEmpty()) {
            QString &elements = out[row].cells[4];
            if (!elements.isEmpty())
                elements += QStringLiteral(", ");
            elements += QString::fromUtf8(use.elements);
        }
        for (qsizetype l = 0; l < lists.size(); ++l) {
            if (lists.at(l).name != use.list)
                continue;
            const int line = finders[std::size_t(l)]->lineOf(use.address);
            if (line >= 0)
                out[row].places.append({int(l), line});
        }
    }
    if (total)
        *total = out.size() + past.size();
    for (FindingRow &r : out) {
        QStringList shown;
        for (const FindingRow::Place &place : std::as_const(r.places))
            shown.append(lists.at(place.list).caption + QLatin1Char(' ') +
                         QString::number(place.line + 1));
        r.cells[0] = shown.isEmpty() ? QStringLiteral("none") : shown.join(QStringLiteral(", "));
    }
    return out;
}

} // namespace LinkFindings
