#include "http/linkfindings.h"

#include "http/linkrules.h"
#include "http/linksummary.h"
#include "text/addressreader.h"
#include "text/listlinefinder.h"

namespace LinkFindings {

QStringList headers() {
    return {QStringLiteral("Line"), QStringLiteral("Verdict"), QStringLiteral("Address"),
            QStringLiteral("Answer"), QStringLiteral("Elements")};
}

QList<FindingRow> rows(const QByteArray &list, int listIndex, const QList<QByteArray> &lines,
                       const QList<AddressUse> &uses,
                       const QHash<QByteArray, LinkResult> &results) {
    QList<FindingRow> out;
    ListLineFinder finder(lines);
    for (const AddressUse &use : uses) {
        if (use.list != list)
            continue;
        const auto found = results.constFind(use.address);
        if (found == results.cend())
            continue;
        const LinkResult &r = *found;
        FindingRow row;
        row.category = LinkSummary::category(r.verdict);
        const int line = finder.lineOf(use.address);
        if (line >= 0) {
            row.list = listIndex;
            row.line = line;
        }
        QString answer = r.reason;
        if (!r.finalAddress.isEmpty() && r.finalAddress != r.address)
            answer += QStringLiteral(" -> ") +
                      QString::fromUtf8(AddressReader::maskedLinkPassword(r.finalAddress));
        row.cells = QStringList{
            line >= 0 ? QString::number(line + 1) : QStringLiteral("none"),
            LinkRules::verdictName(r.verdict),
            QString::fromUtf8(AddressReader::maskedLinkPassword(use.address)),
            answer,
            QString::fromUtf8(use.elements),
        };
        out.append(row);
    }
    return out;
}

} // namespace LinkFindings
