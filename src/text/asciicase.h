#pragma once

#include <QByteArray>

// Letter case of 8-bit text: only the ASCII letters have case; every other byte, letters outside
// ASCII included, compares exactly.
namespace AsciiCase {

constexpr char lowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

constexpr char upperByte(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

constexpr bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool equalIgnoringCase(const QByteArray &a, const QByteArray &b);
QByteArray lower(const QByteArray &text);

} // namespace AsciiCase
