#pragma once

#include "http/linkresult.h"
#include "text/addressuse.h"
#include "text/findingrow.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The link check's verdicts as rows to filter and go through: one row per address the check
// answered, as its summary counts them, with every list line that shows it (an AREA's address may
// have none, an image folded into a longer line has that line). Categories are
// LinkSummary::category's.
namespace LinkFindings {

// A list the addresses' lines are in: its name as AddressUse has it, its caption, its lines.
struct List final {
    QByteArray name;
    QString caption;
    QList<QByteArray> lines;
};

// Lines, verdict, address, answer, elements.
QStringList headers();
// In the order the uses first name each address; a row's places index `lists`. At most
// FindingRow::maxRows; `total` receives how many there are.
QList<FindingRow> rows(const QList<List> &lists, const QList<AddressUse> &uses,
                       const QHash<QByteArray, LinkResult> &results, qsizetype *total = nullptr);

} // namespace LinkFindings
