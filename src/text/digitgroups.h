#pragma once

#include <QByteArray>

// Counts in the program's messages and reports read as 14,210: groups of three digits split by a
// comma, whatever the system's locale, so log lines and reports stay the same on every machine.
namespace DigitGroups {

QByteArray grouped(qint64 n);

} // namespace DigitGroups
