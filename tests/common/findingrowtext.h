#pragma once

#include "text/findingrow.h"

#include <QString>
#include <QStringList>

// A finding row on one line, for comparing: its category, its places as list:line (or "-" for
// none), its cells joined by "|".
inline QString findingRowText(const FindingRow &row) {
    QStringList places;
    for (const FindingRow::Place &place : row.places)
        places.append(QString::number(place.list) + QLatin1Char(':') + QString::number(place.line));
    return QString::fromUtf8(row.category) + QLatin1Char(' ') +
           (places.isEmpty() ? QStringLiteral("-") : places.join(QLatin1Char(','))) +
           QLatin1Char(' ') + row.cells.join(QLatin1Char('|'));
}
