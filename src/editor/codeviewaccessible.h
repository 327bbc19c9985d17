#pragma once

#include <QAccessibleWidget>

class CodeView;

// What assistive technology sees of the code view: editable text whose offsets are byte positions
// in the buffer. For the 8-bit documents the editor holds these are character offsets; in a UTF-8
// document a character of several bytes spans several offsets. QScintilla's own accessible counts
// the characters from the start of the document on every update of the view, which stalls the
// window for a third of a second at the end of a 50 MB document (and it is created even when no
// assistive technology runs); every query here costs only what it returns.
class CodeViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CodeViewAccessible(CodeView *view);

    // For QAccessible::installFactory: this accessible for a CodeView, none for anything else.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    CodeView *view() const;
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
};
