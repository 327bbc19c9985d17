#pragma once

#include "http/linkresult.h"
#include "text/addressuse.h"
#include "text/findingrow.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

// The link check's verdicts as rows to filter and go through, one list at a time: every address
// the list's elements use (not only its lines: an AREA's address, an image the list folded into
// another line), with the line that shows it. Categories are LinkSummary::category's.
namespace LinkFindings {

// Line, verdict, address, answer, elements.
QStringList headers();
// The rows of the uses of `list` that the check answered, in the uses' order; `listIndex` goes
// into each row's list.
QList<FindingRow> rows(const QByteArray &list, int listIndex, const QList<QByteArray> &lines,
                       const QList<AddressUse> &uses, const QHash<QByteArray, LinkResult> &results);

} // namespace LinkFindings
