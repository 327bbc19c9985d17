#pragma once

#include <QByteArray>
#include <QList>

// Rules for 8-bit text as the program stores and writes it.
namespace TextLines {

// A line ends at CR LF, a lone CR or a lone LF; a break at the very end adds no empty line;
// an empty text gives no line.
QList<QByteArray> split(const QByteArray &text);

// Line form: every line followed by CR LF, the last one included. No lines give no bytes.
QByteArray lineForm(const QList<QByteArray> &lines);

// Every line followed by `lineBreak`, the last one included.
QByteArray join(const QList<QByteArray> &lines, const QByteArray &lineBreak);

// Whether any line of the text ended with a CR (CR LF or a lone CR).
bool hasCarriageReturnBreak(const QByteArray &text);

} // namespace TextLines
