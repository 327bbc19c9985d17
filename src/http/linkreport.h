#pragma once

#include "http/linkresult.h"
#include "text/addressuse.h"

#include <QByteArray>
#include <QDateTime>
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

// What the report of a page's check says of the check itself.
struct Check final {
    QByteArray page;     // the page's address (its password masked in the report)
    QDateTime started;   // written in ISO 8601 with its offset from UTC
    int timeLimitMs = 0; // each request's bound the check ran with
};

// The report of a page's check over its elements: one line per use (a list and an address its
// elements point at), the fields above, then the element kinds and counts, the first link text
// or alt, the page, the check's start and its time limit per request in milliseconds. The page,
// the time and the limit are fields of every line, not
// lines before the header, so the file stays one table that tools read as it is and that reports
// of several pages can be joined into.
QByteArray tsv(const Check &check, const QList<AddressUse> &uses,
               const QHash<QByteArray, LinkResult> &results);

// How many distinct addresses of the lists are broken.
int brokenCount(const QList<List> &lists, const QHash<QByteArray, LinkResult> &results);

} // namespace LinkReport
