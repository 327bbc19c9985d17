/*
 * Answers assistive technology by asking the Scintilla buffer through `send()`, and carries caret,
 * selection and scroll requests back the same way or through CodeView. Nothing is cached, so each
 * answer reflects the buffer at the moment of the call. Offsets go through as byte positions in
 * both directions; only `text()` decodes, using the document's character set.
 */
#include "editor/codeviewaccessible.h"

#include "editor/codeview.h"

#include <algorithm>

CodeViewAccessible::CodeViewAccessible(CodeView *view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

// A null result lets Qt go on to its other factories, so other widgets keep their usual
// accessible.
QAccessibleInterface *CodeViewAccessible::factory(const QString &className, QObject *object) {
    if (className == QLatin1String("CodeView"))
        if (auto *view = qobject_cast<CodeView *>(object))
            return new CodeViewAccessible(view);
    return nullptr;
}

// The cast has to name the text base: with two base classes its address differs from the object's,
// and Qt casts the void pointer straight back to that interface.
void *CodeViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CodeViewAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

CodeView *CodeViewAccessible::view() const {
    return static_cast<CodeView *>(widget());
}

long CodeViewAccessible::send(unsigned int message, unsigned long wParam, long lParam) const {
    return view()->SendScintilla(message, wParam, lParam);
}

// Scintilla gives the ends in document order, so start <= end even when the caret is at the front.
// An index other than 0, or no selection, yields 0, 0.
void CodeViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelectedBytes())
        return;
    *startOffset = int(send(QsciScintillaBase::SCI_GETSELECTIONSTART));
    *endOffset = int(send(QsciScintillaBase::SCI_GETSELECTIONEND));
}

int CodeViewAccessible::selectionCount() const {
    return view()->hasSelectedBytes() ? 1 : 0;
}

void CodeViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void CodeViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        send(QsciScintillaBase::SCI_SETEMPTYSELECTION, send(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void CodeViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        view()->setSelectionBytes(startOffset, endOffset);
}

int CodeViewAccessible::cursorPosition() const {
    return int(view()->caretPosition());
}

// A negative position is raised to 0 before the unsigned cast, which would turn -1 into a huge
// one. SCI_GOTOPOS also scrolls the caret into view.
void CodeViewAccessible::setCursorPosition(int position) {
    send(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(std::max(0, position)));
}

QString CodeViewAccessible::text(int startOffset, int endOffset) const {
    const QByteArray bytes = view()->bytesView();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, bytes.size());
    // A negative end means the end of the document. The end is clamped from `start` upwards, so
    // the length is never below 0: with 10 bytes, (8, 20) gives 8..10 and (7, 3) gives nothing.
    const qsizetype end =
        endOffset < 0 ? bytes.size() : std::clamp<qsizetype>(endOffset, start, bytes.size());
    return Charset::decode(QByteArrayView(bytes).sliced(start, end - start), view()->charset());
}

int CodeViewAccessible::characterCount() const {
    return int(send(QsciScintillaBase::SCI_GETLENGTH));
}

QRect CodeViewAccessible::characterRect(int offset) const {
    const long x = send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, offset);
    const long y = send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, offset);
    const long next = send(QsciScintillaBase::SCI_POSITIONAFTER, offset);
    // Behind the last character of a line the next position is on the following line, further
    // left; the minimum width of 1 below covers that.
    const long right = send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next);
    const long height = send(QsciScintillaBase::SCI_TEXTHEIGHT,
                             send(QsciScintillaBase::SCI_LINEFROMPOSITION, offset));
    QRect rect(int(x), int(y), int(std::max(1L, right - x)), int(height));
    rect.moveTo(view()->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int CodeViewAccessible::offsetAtPoint(const QPoint &point) const {
    const QPoint p = view()->viewport()->mapFromGlobal(point);
    return int(send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, p.x(), p.y()));
}

void CodeViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The start goes last because Scintilla favours that argument when the range does not fit in
    // the window.
    send(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(endIndex), startIndex);
}

QString CodeViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}
