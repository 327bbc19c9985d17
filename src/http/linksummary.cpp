#include "http/linksummary.h"

#include "http/linkrules.h"
#include "text/digitgroups.h"

namespace LinkSummary {

namespace {

QString count(qsizetype n) {
    return QString::fromLatin1(DigitGroups::grouped(n));
}

// A count leads somewhere only when there is something behind it.
SummaryPart counted(qsizetype n, const QString &words, const QByteArray &key) {
    return {count(n) + words, n > 0 ? key : QByteArray()};
}

} // namespace

QByteArray category(LinkVerdict verdict) {
    if (LinkRules::isBroken(verdict))
        return "broken";
    if (verdict == LinkVerdict::OtherHost)
        return "warnings";
    if (verdict == LinkVerdict::NotChecked)
        return "not-checked";
    return "fine";
}

SummaryParts parts(const QHash<QByteArray, LinkResult> &results) {
    qsizetype broken = 0, warnings = 0, notChecked = 0;
    for (const LinkResult &r : results) {
        const QByteArray c = category(r.verdict);
        broken += c == "broken";
        warnings += c == "warnings";
        notChecked += c == "not-checked";
    }
    SummaryParts out{
        counted(broken, QStringLiteral(" broken"), "broken"),
        {QStringLiteral(", "), {}},
        counted(warnings, warnings == 1 ? QStringLiteral(" warning") : QStringLiteral(" warnings"),
                "warnings"),
        {QStringLiteral(" of "), {}},
        counted(results.size() - notChecked, QString(), "checked"),
    };
    if (notChecked > 0) {
        out.append({QStringLiteral("; "), {}});
        out.append(counted(notChecked, QStringLiteral(" not checked"), "not-checked"));
    }
    return out;
}

QString text(const QHash<QByteArray, LinkResult> &results) {
    return SummaryPart::joined(parts(results));
}

QString cancelled(int done, int total) {
    return QStringLiteral("Link check cancelled: %1 of %2 checked").arg(count(done), count(total));
}

} // namespace LinkSummary
