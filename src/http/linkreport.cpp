#include "http/linkreport.h"

#include "http/linkrules.h"
#include "text/addressreader.h"

#include <QSet>

namespace LinkReport {

namespace {

QByteArray field(QByteArray text) {
    for (char &c : text) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

QByteArray line(const QByteArray &list, const QByteArray &address, const LinkResult *result) {
    QByteArray out = field(list) + '\t' + field(AddressReader::maskedLinkPassword(address)) + '\t';
    if (!result)
        return out + "\t\tnot checked\t\n";
    if (result->status > 0)
        out += QByteArray::number(result->status);
    out += '\t' + field(AddressReader::maskedLinkPassword(result->finalAddress)) + '\t' +
           field(result->reason.toUtf8()) + '\t';
    if (result->elapsedMs >= 0)
        out += QByteArray::number(result->elapsedMs);
    return out + '\n';
}

} // namespace

QByteArray tsv(const QList<List> &lists, const QHash<QByteArray, LinkResult> &results) {
    QByteArray broken;
    QByteArray rest;
    for (const List &list : lists) {
        for (const QByteArray &address : list.lines) {
            const auto found = results.constFind(address);
            const LinkResult *result = found == results.cend() ? nullptr : &*found;
            (result && LinkRules::isBroken(result->verdict) ? broken : rest)
                .append(line(list.name, address, result));
        }
    }
    return "list\taddress\tstatus code\tfinal address\treason\ttime ms\n" + broken + rest;
}

QByteArray tsv(const Check &check, const QList<AddressUse> &uses,
               const QHash<QByteArray, LinkResult> &results) {
    const QByteArray tail = '\t' + field(AddressReader::maskedPassword(check.page)) + '\t' +
                            check.started.toOffsetFromUtc(check.started.offsetFromUtc())
                                .toString(Qt::ISODate)
                                .toUtf8() +
                            '\t' + QByteArray::number(check.timeLimitMs) + '\n';
    QByteArray broken;
    QByteArray rest;
    for (const AddressUse &use : uses) {
        const auto found = results.constFind(use.address);
        const LinkResult *result = found == results.cend() ? nullptr : &*found;
        QByteArray row = line(use.list, use.address, result);
        row.chop(1);
        row += '\t' + field(use.elements) + '\t' + field(use.text) + tail;
        (result && LinkRules::isBroken(result->verdict) ? broken : rest).append(row);
    }
    return "list\taddress\tstatus code\tfinal address\treason\ttime ms\telements\ttext\tpage\t"
           "checked\ttime limit ms\n" +
           broken + rest;
}

int brokenCount(const QList<List> &lists, const QHash<QByteArray, LinkResult> &results) {
    QSet<QByteArray> broken;
    for (const List &list : lists) {
        for (const QByteArray &address : list.lines) {
            const auto found = results.constFind(address);
            if (found != results.cend() && LinkRules::isBroken(found->verdict))
                broken.insert(address);
        }
    }
    return int(broken.size());
}

} // namespace LinkReport
