#pragma once

#include "http/linkresult.h"
#include "text/summarypart.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// What a link check found, in one line above the lists: "3 broken, 1 warning of 40; 2 not
// checked". Broken as LinkRules::isBroken has it. Warning: an answer that left the
// address's host. The count after "of" is the distinct addresses the check asked.
namespace LinkSummary {

QString text(const QHash<QByteArray, LinkResult> &results);
// The same line in pieces, each count other than zero keyed by its category, the count after
// "of" (all the checked lines) by "checked".
SummaryParts parts(const QHash<QByteArray, LinkResult> &results);
// What the summary counts a verdict as: "broken", "warnings", "not-checked", or "fine".
QByteArray category(LinkVerdict verdict);
// After Cancel: how far the check came.
QString cancelled(int done, int total);

} // namespace LinkSummary
