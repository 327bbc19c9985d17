#pragma once

#include "http/linkresult.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// The link check report: tab-separated, one header line, then one line per list line:
// list, address, status code, final address, reason, time in ms; each line ends in LF. Broken
// lines come first, otherwise the lists' order is kept. A field never holds a tab or a line
// break (each becomes a space); an unknown status or time is an empty field. A password in an
// address shows as "****" (AddressReader::maskedLinkPassword); the lists keep it.
namespace LinkReport {

struct List final {
    QByteArray name;
    QList<QByteArray> lines;
};

// Lines without a result (a check cancelled before it reached them) read "not checked".
QByteArray tsv(const QList<List> &lists, const QHash<QByteArray, LinkResult> &results);

// How many distinct addresses of the lists are broken.
int brokenCount(const QList<List> &lists, const QHash<QByteArray, LinkResult> &results);

} // namespace LinkReport
