#pragma once

#include <QByteArray>
#include <QList>

// The code view holds the document's lines joined by LF (no break after the last line); an empty
// view holds no line. These rules move between that form, files and the clipboard.
namespace DocumentText {

// Lines to the view's form.
QByteArray viewText(const QList<QByteArray> &lines);

// The lines of a whole text (a line ends at CR LF, a lone CR or a lone LF; a break at the very end
// adds no empty line) in the view's form: viewText(TextLines::split(text)) in one pass. The form is
// never longer, so a text handed over by std::move is converted in place: a large file then costs
// no second buffer (fresh memory is what a large Open pays for most).
QByteArray viewTextOf(QByteArray text);

// The view's lines. Only LF separates lines in the view; a CR that got in anyway also counts as a
// break, as the view itself shows it.
QList<QByteArray> lines(const QByteArray &viewText);

// Every line followed by `lineBreak`, the last one included; an empty view gives no bytes:
// TextLines::join(lines(viewText), lineBreak) in one pass.
QByteArray fileBytes(const QByteArray &viewText, const QByteArray &lineBreak);

// Selected view text as the clipboard gets it: lines joined by CR LF.
QByteArray toClipboard(const QByteArray &selected);

// Clipboard text as the view takes it: CR LF and lone CR become LF.
QByteArray fromClipboard(const QByteArray &text);

// The first occurrence of `needle` in data, comparing ASCII letters without regard to case;
// -1 when there is none.
qsizetype indexOfIgnoringCase(const char *data, qsizetype size, const QByteArray &needle);

} // namespace DocumentText
