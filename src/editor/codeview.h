#pragma once

#include "text/charset.h"
#include "text/edithistory.h"

#include <QByteArray>
#include <Qsci/qsciscintilla.h>

class QKeyEvent;

// The editor's code view. The document is 8-bit text kept byte for byte by the Scintilla buffer
// (the code page only decides how bytes are drawn; NUL, Latin-1 and invalid UTF-8 stay as they
// are). Lines are joined by LF in the buffer. The document's character set (Charset::decide) is
// settled when it is loaded; typed and pasted text is stored in that set.
//
// Colouring is lazy (idle styling): only what is shown is coloured at once, the rest in idle time,
// so a jump to the end of a large document does not wait for the text before it.
//
// Undo and redo use EditHistory instead of Scintilla's own history, which has no size limit: the
// buffer's modification notices are recorded, one change per command or input event.
class CodeView final : public QsciScintilla {
    Q_OBJECT
public:
    explicit CodeView(QWidget *parent = nullptr);

    // The buffer's bytes, lines joined by LF.
    QByteArray bytes() const;
    // The same bytes without a copy; valid only until the buffer next changes.
    QByteArray bytesView() const;
    // Replaces the document; both histories are emptied, caret and view go to the top.
    void loadBytes(const QByteArray &viewText);
    Charset::Set charset() const { return m_charset; }

    qsizetype caretPosition() const;
    qsizetype anchorPosition() const;
    // Line and column of the caret, both counted from 1 (the column in bytes).
    int caretLine() const;
    int caretColumn() const;
    bool hasSelectedBytes() const;
    QByteArray selectedBytes() const;
    // Puts the anchor and the caret; does not scroll.
    void setSelectionBytes(qsizetype anchor, qsizetype caret);
    // Replaces the selection with `text` as one change; the caret ends behind it.
    void replaceSelectionBytes(const QByteArray &text);

    const EditHistory &history() const { return m_history; }

    // The bookmarks of Ctrl+Shift+0..9 and Ctrl+0..9.
    void toggleBookmark(int number);
    void goToBookmark(int number);

    // Keeps every change made until the matching endChange() in one change.
    void beginChange();
    void endChange();

public Q_SLOTS:
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void paste() override;

protected:
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void bindKeys();
    void addKeyAction(const QKeySequence &key, void (CodeView::*command)());
    void onModified(int position, int type, const char *text, int length);
    void openChange();
    void closeChange();
    void takePendingInsert();
    void leaveEvent();
    void apply(const EditHistory::Change &change, bool reverse);
    void breakLine();
    void insertLineAtCaret();
    void indentBlock(bool indent);
    void goToMatchingBracket();
    void updateLineNumberWidth();
    bool extendColumn(QKeyEvent *e);
    // Typed text an 8-bit document's keystroke path would turn into '?'; false when the path
    // keeps it.
    bool typeInDocumentSet(const QString &text);

    EditHistory m_history;
    EditHistory::Change m_change;
    bool m_changeOpen = false;
    // Length of the last edit of m_change, an insert whose bytes are still to be read; or -1.
    qsizetype m_pendingInsert = -1;
    bool m_recording = true;
    bool m_typing = false;
    int m_eventDepth = 0;
    int m_groupDepth = 0;
    int m_lineDigits = 0;
    int m_bookmarkColumn[10] = {};
    Charset::Set m_charset = Charset::Set::Utf8;
};
