#pragma once

#include "browser/alttriage.h"
#include "browser/elementrecord.h"
#include "text/findingrow.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The alt findings one by one, each with the element it is about, so that every finding the
// summary counts can be reached, also those of elements no list line stands for (an INPUT
// type=image, a role="img" element, an AREA, an image folded into another line by the lists'
// duplicate rule). A row per failure, result to review and advice, in document order.
namespace AltFindings {

// A display list a finding's line may be in: its name in ElementKinds, its caption, its lines.
struct List final {
    QByteArray name;
    QString caption;
    QList<QByteArray> lines;
};

// Line, finding, element, address, alt, rule, message.
QStringList headers();
// Rows categorised "fail", "review" and "advice", as AltTriage::summaryParts keys its counts; a
// row's list is its index in `lists`. At most FindingRow::maxRows; `total` receives how many
// there are.
QList<FindingRow> rows(const ElementRecords &records, const QList<AltTriage::Finding> &findings,
                       const QList<List> &lists, qsizetype *total = nullptr);

} // namespace AltFindings
