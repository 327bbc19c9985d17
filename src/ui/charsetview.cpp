#include "ui/charsetview.h"

#include <QByteArray>
#include <Qsci/qsciscintilla.h>

namespace CharsetView {

void show(QsciScintilla *view, Charset::Set set) {
    // Scintilla resets its marks when the code page changes.
    view->setUtf8(set == Charset::Set::Utf8);
    if (set != Charset::Set::Windows1252)
        return;
    for (int b = 0x80; b < 0xA0; ++b) {
        const char byte[2] = {char(b), 0};
        const QByteArray mark = "x" + QByteArray::number(b, 16).toUpper();
        view->SendScintilla(QsciScintillaBase::SCI_SETREPRESENTATION, byte, mark.constData());
    }
}

} // namespace CharsetView
