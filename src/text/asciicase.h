#pragma once

#include <QByteArray>

// Letter case of 8-bit text: only the ASCII letters have case; every other byte, letters outside
// ASCII included, compares exactly.
namespace AsciiCase {

bool equalIgnoringCase(const QByteArray &a, const QByteArray &b);
QByteArray lower(const QByteArray &text);

} // namespace AsciiCase
