#pragma once

#include "http/linkresult.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// What a link check found, in one line above the lists: "3 broken, 1 warning of 40; 2 not
// checked". Broken as LinkRules::isBroken has it. Warning: an answer that left the
// address's host. The count after "of" is the distinct addresses the check asked.
namespace LinkSummary {

QString text(const QHash<QByteArray, LinkResult> &results);
// After Cancel: how far the check came.
QString cancelled(int done, int total);

} // namespace LinkSummary
