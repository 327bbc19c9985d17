#include "browser/listselection.h"

#include "ui/textpane.h"

namespace ListSelection {

void prepare(TextPane *list) {
    list->SendScintilla(QsciScintillaBase::SCI_SETSELEOLFILLED, 1L);
}

bool hasSelection(TextPane *list) {
    return list->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART) !=
           list->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
}

int caretLine(TextPane *list) {
    list->flush();
    int line = 0;
    int index = 0;
    list->getCursorPosition(&line, &index);
    return line + 1;
}

bool markCaretLine(TextPane *list) {
    list->flush();
    if (hasSelection(list))
        return false;
    const long line = caretLine(list) - 1;
    const long start = list->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // The mark takes the line's break too, so that it reaches across the whole line; the last
    // line has none.
    long end = list->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1);
    if (end < 0 || line + 1 >= list->lines())
        end = list->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    // The anchor goes last, so the caret stays on the marked line.
    list->SendScintilla(QsciScintillaBase::SCI_SETSEL, end, start);
    return true;
}

} // namespace ListSelection
