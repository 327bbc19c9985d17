/*
 * Writes a number in decimal with a comma between groups of three digits.
 */
#include "text/digitgroups.h"

namespace DigitGroups {

QByteArray grouped(qint64 n) {
    QByteArray digits = QByteArray::number(n);
    const qsizetype first = digits.startsWith('-') ? 1 : 0;
    // Working from the right keeps the remaining positions valid; stopping at `first` prevents
    // "-,123".
    for (qsizetype at = digits.size() - 3; at > first; at -= 3)
        digits.insert(at, ',');
    return digits;
}

} // namespace DigitGroups
