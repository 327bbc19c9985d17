#include "ui/scintillaaccessible.h"

#include "text/charset.h"

#include <QSet>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace {

QSet<QString> &classNames() {
    static QSet<QString> names;
    return names;
}

QAccessibleInterface *factory(const QString &className, QObject *object) {
    if (classNames().contains(className))
        if (auto *view = qobject_cast<QsciScintilla *>(object))
            return new ScintillaAccessible(view);
    return nullptr;
}

} // namespace

ScintillaAccessible::ScintillaAccessible(QsciScintilla *view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void ScintillaAccessible::serve(QsciScintilla *view) {
    if (classNames().isEmpty())
        QAccessible::installFactory(&factory);
    classNames().insert(QLatin1String(view->metaObject()->className()));
    QObject::connect(view, &QsciScintillaBase::SCN_UPDATEUI, view, [view](int) {
        if (!QAccessible::isActive())
            return;
        QAccessibleTextCursorEvent event(
            view, int(view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
        QAccessible::updateAccessibility(&event);
    });
}

QString ScintillaAccessible::decoded(QsciScintilla *view, qsizetype start, qsizetype end) {
    const long length = view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    start = std::clamp<qsizetype>(start, 0, length);
    end = end < 0 ? length : std::clamp<qsizetype>(end, start, length);
    // The range alone: the buffer's gap (where the last edit was) moves only if it lies inside.
    const auto *data = reinterpret_cast<const char *>(
        view->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                            static_cast<unsigned long>(start), long(end - start)));
    if (!data || end == start)
        return {};
    const bool utf8 =
        view->SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE) == QsciScintillaBase::SC_CP_UTF8;
    return Charset::decode(QByteArrayView(data, end - start),
                           utf8 ? Charset::Set::Utf8 : Charset::Set::Windows1252);
}

void *ScintillaAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ScintillaAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = send(QsciScintillaBase::SCI_GETREADONLY) != 0;
    s.editable = !s.readOnly;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QsciScintilla *ScintillaAccessible::view() const {
    return static_cast<QsciScintilla *>(widget());
}

long ScintillaAccessible::send(unsigned int message, unsigned long wParam, long lParam) const {
    return view()->SendScintilla(message, wParam, lParam);
}

void ScintillaAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || send(QsciScintillaBase::SCI_GETSELECTIONEMPTY))
        return;
    *startOffset = int(send(QsciScintillaBase::SCI_GETSELECTIONSTART));
    *endOffset = int(send(QsciScintillaBase::SCI_GETSELECTIONEND));
}

int ScintillaAccessible::selectionCount() const {
    return send(QsciScintillaBase::SCI_GETSELECTIONEMPTY) ? 0 : 1;
}

void ScintillaAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void ScintillaAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        send(QsciScintillaBase::SCI_SETEMPTYSELECTION, send(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void ScintillaAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    send(QsciScintillaBase::SCI_SETANCHOR, static_cast<unsigned long>(std::max(0, startOffset)));
    send(QsciScintillaBase::SCI_SETCURRENTPOS, static_cast<unsigned long>(std::max(0, endOffset)));
}

int ScintillaAccessible::cursorPosition() const {
    return int(send(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void ScintillaAccessible::setCursorPosition(int position) {
    send(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(std::max(0, position)));
}

QString ScintillaAccessible::text(int startOffset, int endOffset) const {
    return decoded(view(), startOffset, endOffset);
}

int ScintillaAccessible::characterCount() const {
    return int(send(QsciScintillaBase::SCI_GETLENGTH));
}

QRect ScintillaAccessible::characterRect(int offset) const {
    const long x = send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, offset);
    const long y = send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, offset);
    const long next = send(QsciScintillaBase::SCI_POSITIONAFTER, offset);
    const long right = send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next);
    const long height = send(QsciScintillaBase::SCI_TEXTHEIGHT,
                             send(QsciScintillaBase::SCI_LINEFROMPOSITION, offset));
    QRect rect(int(x), int(y), int(std::max(1L, right - x)), int(height));
    rect.moveTo(view()->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int ScintillaAccessible::offsetAtPoint(const QPoint &point) const {
    const QPoint p = view()->viewport()->mapFromGlobal(point);
    return int(send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, p.x(), p.y()));
}

void ScintillaAccessible::scrollToSubstring(int startIndex, int endIndex) {
    send(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(endIndex), startIndex);
}

QString ScintillaAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

void ScintillaAccessible::unitAt(long offset, QAccessible::TextBoundaryType boundaryType,
                                 long *start, long *end) const {
    const long length = send(QsciScintillaBase::SCI_GETLENGTH);
    offset = std::clamp(offset, 0L, length);
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        *start = offset;
        *end = send(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(offset));
        return;
    case QAccessible::WordBoundary:
        *start =
            send(QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(offset), 1);
        *end = send(QsciScintillaBase::SCI_WORDENDPOSITION, static_cast<unsigned long>(offset), 1);
        if (*start == *end)
            *end = send(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(offset));
        return;
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary: {
        const long line =
            send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(offset));
        *start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long next =
            send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
        *end = next < 0 ? length : next;
        return;
    }
    case QAccessible::NoBoundary:
        break;
    }
    *start = 0;
    *end = length;
}

QString ScintillaAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int *startOffset, int *endOffset) const {
    long start = 0, end = 0;
    unitAt(offset, boundaryType, &start, &end);
    *startOffset = int(start);
    *endOffset = int(end);
    return decoded(view(), start, end);
}

QString ScintillaAccessible::textBeforeOffset(int offset,
                                              QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const {
    long start = 0, end = 0;
    unitAt(offset, boundaryType, &start, &end);
    if (start <= 0 || boundaryType == QAccessible::NoBoundary) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The unit that ends where the one at offset starts.
    unitAt(send(QsciScintillaBase::SCI_POSITIONBEFORE, static_cast<unsigned long>(start)),
           boundaryType, &start, &end);
    *startOffset = int(start);
    *endOffset = int(end);
    return decoded(view(), start, end);
}

QString ScintillaAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const {
    long start = 0, end = 0;
    unitAt(offset, boundaryType, &start, &end);
    if (end >= send(QsciScintillaBase::SCI_GETLENGTH) || boundaryType == QAccessible::NoBoundary) {
        *startOffset = *endOffset = -1;
        return {};
    }
    unitAt(end, boundaryType, &start, &end);
    *startOffset = int(start);
    *endOffset = int(end);
    return decoded(view(), start, end);
}
