#include "http/linksummary.h"

#include "http/linkrules.h"
#include "text/digitgroups.h"

namespace LinkSummary {

namespace {

QString count(qsizetype n) {
    return QString::fromLatin1(DigitGroups::grouped(n));
}

} // namespace

QString text(const QHash<QByteArray, LinkResult> &results) {
    qsizetype broken = 0, warnings = 0, notChecked = 0;
    for (const LinkResult &r : results) {
        if (LinkRules::isBroken(r.verdict))
            ++broken;
        else if (r.verdict == LinkVerdict::OtherHost)
            ++warnings;
        else if (r.verdict == LinkVerdict::NotChecked)
            ++notChecked;
    }
    QString line = QStringLiteral("%1 broken, %2 %3 of %4")
                       .arg(count(broken), count(warnings),
                            warnings == 1 ? QStringLiteral("warning") : QStringLiteral("warnings"),
                            count(results.size() - notChecked));
    if (notChecked > 0)
        line += QStringLiteral("; %1 not checked").arg(count(notChecked));
    return line;
}

QString cancelled(int done, int total) {
    return QStringLiteral("Link check cancelled: %1 of %2 checked").arg(count(done), count(total));
}

} // namespace LinkSummary
