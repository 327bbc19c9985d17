/*
 * An HTML source view on QScintilla that treats its document as bytes and keeps its own edit
 * history instead of Scintilla's undo. Each change is announced by Scintilla before it happens;
 * onModified() collects these notices into one open change, and closeChange() hands it to the
 * history with the selection before and after. Nested counters for events and commands decide when
 * a change ends, so whatever one key press or one command does is undone in one step. undo() and
 * redo() play the recorded bytes back with recording switched off. Clipboard and typing paths
 * convert text to the document's character set before it is stored.
 */
#include "editor/codeview.h"

#include "text/documenttext.h"
#include "ui/charsetview.h"
#include "ui/clipboardbytes.h"
#include "ui/errorhandler.h"
#include "ui/scintillaaccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexerhtml.h>
#include <algorithm>

namespace {

constexpr int numberMargin = 0;
constexpr int bookmarkMargin = 1;
constexpr int bookmarkMask = 0x3FF; // markers 0..9
// Used both for Scintilla's own indentation and by indentBlock(), so the two move by the same
// number of columns.
constexpr int indentStep = 2;

// QsciCommand takes a key as one int with the modifiers merged in, which is the combined form.
int keyOf(QKeyCombination key) {
    return key.toCombined();
}

} // namespace

CodeView::CodeView(QWidget *parent) : QsciScintilla(parent) {
    setUtf8(true);
    SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
    // Scintilla's undo is switched off and emptied because m_history is the only record; undo()
    // replays from there, and two histories would drift apart.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1L);
    // Styling runs in idle time, so opening a long document does not wait until all of it is
    // colored.
    SendScintilla(SCI_SETIDLESTYLING, SC_IDLESTYLING_ALL);
    // The history is recorded from the notices before each change. The notices after a change
    // are not sent: QScintilla's accessibility layer answers each by counting the characters
    // from the start of the document, a stall per key press in a large document.
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    ScintillaAccessible::serve(this);
    setEolMode(EolUnix);

    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    auto *lexer = new QsciLexerHTML(this);
    lexer->setDefaultFont(font);
    // Style -1 addresses every style of the lexer: tags, attributes and text share one font and,
    // below, one white paper.
    lexer->setFont(font, -1);
    lexer->setDefaultPaper(Qt::white);
    lexer->setPaper(Qt::white, -1);
    setLexer(lexer);
    setFont(font);
    setPaper(Qt::white);

    setMarginType(numberMargin, NumberMargin);
    setMarginLineNumbers(numberMargin, true);
    QFont marginFont(QStringLiteral("Terminal"), 8);
    marginFont.setStyleHint(QFont::TypeWriter);
    setMarginsFont(marginFont);
    // Comes after the margin's font is set, since the width is measured from a string of digits in
    // that font.
    updateLineNumberWidth();
    setMarginType(bookmarkMargin, SymbolMargin);
    setMarginMarkerMask(bookmarkMargin, bookmarkMask);
    setMarginWidth(bookmarkMargin, 12);
    // Marker n is drawn as its own digit: SC_MARK_CHARACTER plus a character code shows that
    // character, so marker 3 is defined as 10000 + 51 and appears as "3".
    for (int n = 0; n < 10; ++n)
        SendScintilla(SCI_MARKERDEFINE, n, long(SC_MARK_CHARACTER + '0' + n));
    setMarginWidth(2, 0);

    setIndentationsUseTabs(false);
    setIndentationWidth(indentStep);
    setWrapMode(WrapNone);
    // The horizontal scroll range follows the longest line shown.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    // Tracking only ever widens the range, so the line above starts it at one pixel; a wider start
    // would leave empty space to scroll through beside short lines.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    // With this policy Qt leaves the context menu request to the parent widget, and Scintilla's
    // built-in menu does not appear.
    setContextMenuPolicy(Qt::NoContextMenu);
    bindKeys();

    // The event mask set above limits these notices to the ones before an insert or a delete;
    // widening the mask brings back the cost described there.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int, int, int, int, int,
                   int) { onModified(position, type, text, length); });
}

// Drops QScintilla's whole default key map, then builds the view's keys in two ways: plain
// Scintilla commands are bound in the command set, and what needs this class's own code becomes an
// action on the widget. A key belongs in one of the two, not both.
void CodeView::bindKeys() {
    QsciCommandSet *set = standardCommands();
    set->clearKeys();
    set->clearAlternateKeys();
    // The editor keys of the window. Keys the window's menus use (Ctrl+X/C/V/Z/Y/A/O/S) stay
    // unbound here so the menu commands receive them; Tab is left to the window.
    const struct {
        QsciCommand::Command command;
        QKeyCombination key;
        // An entry written {} holds Qt::Key_unknown, which the loop below takes as "no second
        // key".
        QKeyCombination alternate;
    } bindings[] = {
        {QsciCommand::LineDown, Qt::Key_Down, {}},
        {QsciCommand::LineDownExtend, Qt::SHIFT | Qt::Key_Down, {}},
        {QsciCommand::LineScrollDown, Qt::CTRL | Qt::Key_Down, {}},
        {QsciCommand::LineUp, Qt::Key_Up, {}},
        {QsciCommand::LineUpExtend, Qt::SHIFT | Qt::Key_Up, {}},
        {QsciCommand::LineScrollUp, Qt::CTRL | Qt::Key_Up, {}},
        {QsciCommand::CharLeft, Qt::Key_Left, {}},
        {QsciCommand::CharLeftExtend, Qt::SHIFT | Qt::Key_Left, {}},
        {QsciCommand::WordLeft, Qt::CTRL | Qt::Key_Left, {}},
        {QsciCommand::WordLeftExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_Left, {}},
        {QsciCommand::CharRight, Qt::Key_Right, {}},
        {QsciCommand::CharRightExtend, Qt::SHIFT | Qt::Key_Right, {}},
        {QsciCommand::WordRight, Qt::CTRL | Qt::Key_Right, {}},
        {QsciCommand::WordRightExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_Right, {}},
        {QsciCommand::Home, Qt::Key_Home, {}},
        {QsciCommand::HomeExtend, Qt::SHIFT | Qt::Key_Home, {}},
        {QsciCommand::DocumentStart, Qt::CTRL | Qt::Key_Home, {}},
        {QsciCommand::DocumentStartExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_Home, {}},
        {QsciCommand::LineEnd, Qt::Key_End, {}},
        {QsciCommand::LineEndExtend, Qt::SHIFT | Qt::Key_End, {}},
        {QsciCommand::DocumentEnd, Qt::CTRL | Qt::Key_End, {}},
        {QsciCommand::DocumentEndExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_End, {}},
        {QsciCommand::PageUp, Qt::Key_PageUp, {}},
        {QsciCommand::PageUpExtend, Qt::SHIFT | Qt::Key_PageUp, {}},
        {QsciCommand::StutteredPageUp, Qt::CTRL | Qt::Key_PageUp, {}},
        {QsciCommand::StutteredPageUpExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp, {}},
        {QsciCommand::PageDown, Qt::Key_PageDown, {}},
        {QsciCommand::PageDownExtend, Qt::SHIFT | Qt::Key_PageDown, {}},
        {QsciCommand::StutteredPageDown, Qt::CTRL | Qt::Key_PageDown, {}},
        {QsciCommand::StutteredPageDownExtend, Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown, {}},
        {QsciCommand::EditToggleOvertype, Qt::Key_Insert, {}},
        {QsciCommand::Delete, Qt::Key_Delete, {}},
        {QsciCommand::DeleteBack, Qt::Key_Backspace, Qt::SHIFT | Qt::Key_Backspace},
        {QsciCommand::DeleteWordLeft, Qt::CTRL | Qt::Key_Backspace, {}},
        {QsciCommand::DeleteWordRight, Qt::CTRL | Qt::Key_T, {}},
        {QsciCommand::DeleteLineRight, Qt::CTRL | Qt::SHIFT | Qt::Key_Y, {}},
        {QsciCommand::Newline, Qt::Key_Return, Qt::Key_Enter},
        {QsciCommand::Cancel, Qt::Key_Escape, {}},
    };
    for (const auto &b : bindings) {
        QsciCommand *command = set->find(b.command);
        command->setKey(keyOf(b.key));
        if (b.alternate.key() != Qt::Key_unknown)
            command->setAlternateKey(keyOf(b.alternate));
    }
    addKeyAction(QKeySequence(Qt::CTRL | Qt::Key_M), &CodeView::breakLine);
    addKeyAction(QKeySequence(Qt::SHIFT | Qt::Key_Return), &CodeView::breakLine);

    // These second keys for the clipboard and the history lead to this class's methods, not to
    // Scintilla's commands of the same purpose, so the recorded history and the document's
    // character set are respected.
    addKeyAction(QKeySequence(Qt::CTRL | Qt::Key_Insert), &CodeView::copy);
    addKeyAction(QKeySequence(Qt::SHIFT | Qt::Key_Delete), &CodeView::cut);
    addKeyAction(QKeySequence(Qt::SHIFT | Qt::Key_Insert), &CodeView::paste);
    addKeyAction(QKeySequence(Qt::ALT | Qt::Key_Backspace), &CodeView::undo);
    addKeyAction(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace), &CodeView::redo);
    addKeyAction(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &CodeView::redo);
    addKeyAction(QKeySequence(Qt::CTRL | Qt::Key_N), &CodeView::insertLineAtCaret);
    addKeyAction(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), &CodeView::goToMatchingBracket);
    const struct {
        QKeyCombination key;
        int mode;
    } modes[] = {{Qt::CTRL | Qt::SHIFT | Qt::Key_N, SC_SEL_STREAM},
                 {Qt::CTRL | Qt::SHIFT | Qt::Key_C, SC_SEL_RECTANGLE},
                 {Qt::CTRL | Qt::SHIFT | Qt::Key_L, SC_SEL_LINES}};
    for (const auto &m : modes) {
        auto *action = new QAction(this);
        action->setShortcut(QKeySequence(m.key));
        action->setShortcutContext(Qt::WidgetShortcut);
        // Copied out of the loop's entry because the handler runs long after the local table is
        // gone; the lambda must hold the value itself.
        const int mode = m.mode;
        connect(action, &QAction::triggered, this,
                ErrorHandler::guarded([this, mode] { SendScintilla(SCI_SETSELECTIONMODE, mode); }));
        addAction(action);
    }
    // One pass for Ctrl+Shift+I, which indents, and one for Ctrl+Shift+U, which takes the
    // indentation back.
    for (const bool indent : {true, false}) {
        auto *action = new QAction(this);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | (indent ? Qt::Key_I : Qt::Key_U)));
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this,
                ErrorHandler::guarded([this, indent] { indentBlock(indent); }));
        addAction(action);
    }
    // Two actions per digit: Ctrl+Shift+3 sets or clears bookmark 3, Ctrl+3 goes to it. Inside
    // this loop "set" is the action and hides the command set of the same name.
    for (int n = 0; n < 10; ++n) {
        const auto digit = Qt::Key(Qt::Key_0 + n);
        auto *set = new QAction(this);
        set->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | digit));
        set->setShortcutContext(Qt::WidgetShortcut);
        connect(set, &QAction::triggered, this,
                ErrorHandler::guarded([this, n] { toggleBookmark(n); }));
        addAction(set);
        auto *go = new QAction(this);
        go->setShortcut(QKeySequence(Qt::CTRL | digit));
        go->setShortcutContext(Qt::WidgetShortcut);
        connect(go, &QAction::triggered, this,
                ErrorHandler::guarded([this, n] { goToBookmark(n); }));
        addAction(go);
    }
}

// Binds a key to a method of this view. The widget context makes the key work only while the view
// itself has the focus, so the same key can mean something else elsewhere in the window.
void CodeView::addKeyAction(const QKeySequence &key, void (CodeView::*command)()) {
    auto *action = new QAction(this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this,
            ErrorHandler::guarded([this, command] { (this->*command)(); }));
    addAction(action);
}

// A deep copy of the document, which stays valid when the text is edited later; bytesView() gives
// the same bytes without the copy.
QByteArray CodeView::bytes() const {
    const QByteArray view = bytesView();
    return QByteArray(view.constData(), view.size());
}

// Wraps Scintilla's own buffer without copying it. The result is good only until the document
// changes, so use it at once and do not store it; a plain QByteArray copy of it still shares the
// same memory.
QByteArray CodeView::bytesView() const {
    auto *self = const_cast<CodeView *>(this);
    const long length = self->SendScintilla(SCI_GETLENGTH);
    const auto *data = reinterpret_cast<const char *>(self->SendScintilla(SCI_GETCHARACTERPOINTER));
    return QByteArray::fromRawData(data, length);
}

// Replaces the whole document and starts a fresh history. An open change is closed first, while
// the text its pending insert refers to is still there to be read.
void CodeView::loadBytes(const QByteArray &viewText) {
    closeChange();
    m_recording = false;
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_MARKERDELETEALL, -1);
    // The character set is decided from the new bytes and applied to the view before they are
    // added.
    m_charset = Charset::decide({}, viewText);
    CharsetView::show(this, m_charset);
    // QScintilla turns input methods off outside UTF-8, which would lose composed letters (dead
    // keys); it stores their text in the 8-bit set itself.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    if (!viewText.isEmpty())
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(viewText.size()),
                      viewText.constData());
    m_recording = true;
    // Recorded edits hold byte positions in the previous document and would damage this one if
    // they were replayed. Recording was off while the text was swapped, so undo cannot bring the
    // old document back.
    m_history.clear();
    updateLineNumberWidth();
    // A column or line selection mode left on in the previous document would otherwise carry over
    // into this one.
    SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_STREAM);
    SendScintilla(SCI_SETEMPTYSELECTION, 0L);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0L);
    SendScintilla(SCI_SETXOFFSET, 0L);
}

// A byte offset from the start of the document, as are all positions in this class; the cast is
// needed because SendScintilla() is not const.
qsizetype CodeView::caretPosition() const {
    return const_cast<CodeView *>(this)->SendScintilla(SCI_GETCURRENTPOS);
}

qsizetype CodeView::anchorPosition() const {
    return const_cast<CodeView *>(this)->SendScintilla(SCI_GETANCHOR);
}

// Counts from 1, while Scintilla counts lines from 0.
int CodeView::caretLine() const {
    return int(const_cast<CodeView *>(this)->SendScintilla(
               SCI_LINEFROMPOSITION, static_cast<unsigned long>(caretPosition()))) +
           1;
}

// Counts from 1, in bytes and not in characters: in a UTF-8 document the caret just after an "é"
// that starts the line is in column 3.
int CodeView::caretColumn() const {
    auto *self = const_cast<CodeView *>(this);
    const long start = self->SendScintilla(SCI_POSITIONFROMLINE, caretLine() - 1);
    return int(caretPosition() - start) + 1;
}

bool CodeView::hasSelectedBytes() const {
    return !const_cast<CodeView *>(this)->SendScintilla(SCI_GETSELECTIONEMPTY);
}

// The selection's bytes as they are stored, copied out of Scintilla's buffer. One stream range is
// taken whole; a column selection is put together line by line.
QByteArray CodeView::selectedBytes() const {
    auto *self = const_cast<CodeView *>(this);
    if (!hasSelectedBytes())
        return {};
    // A column selection within a single line also counts one range, but goes the general way
    // below, which gives the same bytes.
    if (self->SendScintilla(SCI_GETSELECTIONS) == 1 &&
        !self->SendScintilla(SCI_SELECTIONISRECTANGLE)) {
        const long start = self->SendScintilla(SCI_GETSELECTIONSTART);
        const long end = self->SendScintilla(SCI_GETSELECTIONEND);
        const auto *data = reinterpret_cast<const char *>(
            self->SendScintilla(SCI_GETRANGEPOINTER, start, end - start));
        return QByteArray(data, end - start);
    }
    // Several ranges (a column selection): their lines joined by LF, none after the last
    // (Scintilla's own selection text ends every line of a column with a break).
    QList<std::pair<long, long>> ranges;
    const long count = self->SendScintilla(SCI_GETSELECTIONS);
    for (long i = 0; i < count; ++i)
        ranges.append({self->SendScintilla(SCI_GETSELECTIONNSTART, i),
                       self->SendScintilla(SCI_GETSELECTIONNEND, i)});
    // A column dragged upwards may list its ranges from the bottom. Sorting by start puts them in
    // document order: ranges 20-23 and 10-13 give bytes 10 to 12, LF, then bytes 20 to 22. An
    // empty range still contributes its line break.
    std::sort(ranges.begin(), ranges.end());
    QByteArray out;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const auto [start, end] = ranges.at(i);
        if (i > 0)
            out.append('\n');
        out.append(reinterpret_cast<const char *>(
                       self->SendScintilla(SCI_GETRANGEPOINTER, start, end - start)),
                   end - start);
    }
    return out;
}

// Takes byte offsets. Neither message scrolls, so the caret may end up outside the visible part.
void CodeView::setSelectionBytes(qsizetype anchor, qsizetype caret) {
    SendScintilla(SCI_SETANCHOR, static_cast<unsigned long>(anchor));
    SendScintilla(SCI_SETCURRENTPOS, static_cast<unsigned long>(caret));
}

// Puts the text in place of the selection, or at the caret if there is none, as one undo step, and
// leaves the caret behind it: 4 bytes put in at 10 leave it at 14.
void CodeView::replaceSelectionBytes(const QByteArray &text) {
    beginChange();
    // SCI_CLEAR with nothing selected would delete the character after the caret, hence the test.
    if (hasSelectedBytes())
        SendScintilla(SCI_CLEAR);
    // Read after the deletion, which can move the caret. The target replacement below takes an
    // explicit length, so a zero byte in the text does not cut it short.
    const long at = SendScintilla(SCI_GETCURRENTPOS);
    SendScintilla(SCI_SETTARGETRANGE, at, at);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(at + text.size()));
    endChange();
}

// Starts a group of edits that undo as one. Only the outermost group outside an event closes what
// was open before; inside an event the edits join that event's change. Each call needs its
// endChange(), or later commands would no longer be separated.
void CodeView::beginChange() {
    if (m_groupDepth++ == 0 && m_eventDepth == 0)
        closeChange();
}

void CodeView::endChange() {
    if (--m_groupDepth == 0 && m_eventDepth == 0)
        closeChange();
}

// Called at the first notice of a change, while the caret and anchor still stand where undo has to
// put them back.
void CodeView::openChange() {
    if (m_changeOpen)
        return;
    m_change = EditHistory::Change();
    m_change.before = {anchorPosition(), caretPosition()};
    m_change.typing = m_typing;
    m_changeOpen = true;
    // No event or command will end such a change, so it is closed when control returns to the
    // event loop; edits made until then share one undo step.
    if (m_eventDepth == 0 && m_groupDepth == 0) // a change from outside any event or command
        QTimer::singleShot(0, this, [this] { closeChange(); });
}

// Ends the open change and records it; does nothing if none is open. The pending insert is read
// first, since the change is incomplete without its bytes.
void CodeView::closeChange() {
    if (!m_changeOpen)
        return;
    takePendingInsert();
    m_changeOpen = false;
    m_change.after = {anchorPosition(), caretPosition()};
    // Counts as typing only if it is a single insert without a line break. A letter typed over a
    // selection is a delete and an insert, two edits, and so loses the mark.
    if (m_change.typing) {
        const auto &edits = m_change.edits;
        m_change.typing = edits.size() == 1 && edits.constFirst().insert &&
                          !edits.constFirst().bytes.contains('\n');
    }
    m_history.record(std::move(m_change));
    m_change = EditHistory::Change();
    updateLineNumberWidth();
}

// Runs before Scintilla alters the text. An insert recorded by the previous notice has been
// carried out by now and this change has not, so this is the moment when its bytes stand at its
// recorded position.
void CodeView::onModified(int position, int type, const char *, int length) {
    if (!m_recording || !(type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
        return;
    openChange();
    takePendingInsert();
    if (type & SC_MOD_BEFOREINSERT) {
        // The notice before an insert carries no text: the bytes are read once they are in.
        m_change.edits.append({true, position, QByteArray()});
        m_pendingInsert = length;
        return;
    }
    // Copied now, as the bytes are gone once the notice returns; undo needs them to put the text
    // back.
    const QByteArray bytes(
        reinterpret_cast<const char *>(SendScintilla(SCI_GETRANGEPOINTER, position, length)),
        length);
    m_change.edits.append({false, position, bytes});
    // With the notices after a change masked out, assistive tools hear of edits from here and from
    // takePendingInsert().
    if (QAccessible::isActive()) {
        QAccessibleTextRemoveEvent event(this, position, Charset::decode(bytes, m_charset));
        QAccessible::updateAccessibility(&event);
    }
}

// Fills in the bytes of the last recorded insert. A negative m_pendingInsert means nothing is
// waiting. The insert is the last edit in the list because onModified() calls this before it
// appends another.
void CodeView::takePendingInsert() {
    if (m_pendingInsert < 0)
        return;
    EditHistory::Edit &edit = m_change.edits.last();
    edit.bytes = QByteArray(reinterpret_cast<const char *>(SendScintilla(
                                SCI_GETRANGEPOINTER, edit.position, long(m_pendingInsert))),
                            m_pendingInsert);
    m_pendingInsert = -1;
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, int(edit.position),
                                         Charset::decode(edit.bytes, m_charset));
        QAccessible::updateAccessibility(&event);
    }
}

// All edits made while Qt delivers one event form one change. The depth is a count and not a flag
// because events nest; only the outermost one closes the change.
bool CodeView::event(QEvent *e) {
    ++m_eventDepth;
    const bool result = QsciScintilla::event(e);
    leaveEvent();
    return result;
}

// Mouse and drop events arrive at the viewport and not through event(), so they are counted here
// as well. A press may move the caret, so what is typed after it starts a new undo step.
bool CodeView::viewportEvent(QEvent *e) {
    if (e->type() == QEvent::MouseButtonPress)
        m_history.breakTyping();
    ++m_eventDepth;
    const bool result = QsciScintilla::viewportEvent(e);
    leaveEvent();
    return result;
}

// The counterpart of the two increments above, not Qt's handler for the pointer leaving the
// widget, which takes an event. An open command group keeps the change open past the event.
void CodeView::leaveEvent() {
    if (--m_eventDepth == 0 && m_groupDepth == 0)
        closeChange();
}

// Sorts keys into typed text and everything else: a printable character without Ctrl, Alt or Meta
// is typing, while arrows, Enter or Backspace end the typing run before they act.
void CodeView::keyPressEvent(QKeyEvent *e) {
    const bool typed =
        !e->text().isEmpty() && e->text().at(0).isPrint() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // A modifier pressed alone (Shift for a capital) moves nothing and keeps the typing going.
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        QsciScintilla::keyPressEvent(e);
        return;
    default:
        break;
    }
    if (extendColumn(e))
        return;
    if (!typed)
        m_history.breakTyping();
    // openChange() reads this flag when the key's first edit is announced, so it is set only
    // around the handling of this key. The base class gets the key unless typeInDocumentSet() has
    // already stored its text.
    m_typing = typed;
    if (!typed || !typeInDocumentSet(e->text()))
        QsciScintilla::keyPressEvent(e);
    m_typing = false;
}

// Returns true if it stored the text itself. In a Windows-1252 document "é" (U+00E9) is within
// Latin-1 and goes the normal way, while the euro sign (U+20AC) is encoded and inserted here.
bool CodeView::typeInDocumentSet(const QString &text) {
    // The keystroke path stores an 8-bit document's text as Latin-1, so a euro sign (0x80 in
    // Windows-1252) or a letter the set lacks would become '?'. The bytes come from the set
    // instead, as a paste's do.
    if (m_charset != Charset::Set::Windows1252 ||
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; }))
        return false;
    const QByteArray bytes = Charset::encode(text, m_charset);
    const long at = SendScintilla(SCI_GETCURRENTPOS);
    // Overtype replaces the character after the caret within its line, as a typed letter does.
    if (overwriteMode() && at == SendScintilla(SCI_GETANCHOR) &&
        at < SendScintilla(SCI_GETLINEENDPOSITION, SendScintilla(SCI_LINEFROMPOSITION, at)))
        SendScintilla(SCI_SETSEL, at, SendScintilla(SCI_POSITIONAFTER, at));
    // Replaces the user's selection or the one character selected for overtype just above; with
    // neither, it simply inserts at the caret.
    SendScintilla(SCI_REPLACESEL, 0UL, bytes.constData());
    return true;
}

// Returns true if the key was used up. Only Shift alone in column mode qualifies; other keys, such
// as a capital letter, return false and continue through keyPressEvent().
bool CodeView::extendColumn(QKeyEvent *e) {
    // Scintilla's Shift+movement commands extend a stream selection and so end column mode; in
    // column mode (Ctrl+Shift+C) they extend the column instead.
    if (e->modifiers() != Qt::ShiftModifier ||
        SendScintilla(SCI_GETSELECTIONMODE) != SC_SEL_RECTANGLE)
        return false;
    int command = 0;
    switch (e->key()) {
    case Qt::Key_Left:
        command = SCI_CHARLEFTRECTEXTEND;
        break;
    case Qt::Key_Right:
        command = SCI_CHARRIGHTRECTEXTEND;
        break;
    case Qt::Key_Up:
        command = SCI_LINEUPRECTEXTEND;
        break;
    case Qt::Key_Down:
        command = SCI_LINEDOWNRECTEXTEND;
        break;
    case Qt::Key_Home:
        command = SCI_HOMERECTEXTEND;
        break;
    case Qt::Key_End:
        command = SCI_LINEENDRECTEXTEND;
        break;
    case Qt::Key_PageUp:
        command = SCI_PAGEUPRECTEXTEND;
        break;
    case Qt::Key_PageDown:
        command = SCI_PAGEDOWNRECTEXTEND;
        break;
    default:
        return false;
    }
    m_history.breakTyping();
    SendScintilla(command);
    e->accept();
    return true;
}

bool CodeView::focusNextPrevChild(bool next) {
    // Tab moves the focus on instead of inserting a tab.
    return QWidget::focusNextPrevChild(next);
}

// Replays a change forwards for redo or backwards for undo. Each position is valid only in the
// state the edits before it produced, so undo walks from the last edit to the first. With "abc" at
// 10 replaced by "xy", undo removes 2 bytes at 10 and then puts "abc" back.
void CodeView::apply(const EditHistory::Change &change, bool reverse) {
    // The replay raises the same notices as any edit; without this, undoing would be recorded as a
    // new change.
    m_recording = false;
    const qsizetype count = change.edits.size();
    for (qsizetype i = 0; i < count; ++i) {
        const EditHistory::Edit &edit = change.edits.at(reverse ? count - 1 - i : i);
        // Redoing an insert and undoing a delete both put bytes in; the other two cases take them
        // out.
        if (edit.insert != reverse) {
            SendScintilla(SCI_SETTARGETRANGE, edit.position, edit.position);
            SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(edit.bytes.size()),
                          edit.bytes.constData());
        } else {
            SendScintilla(SCI_DELETERANGE, edit.position, edit.bytes.size());
        }
    }
    m_recording = true;
    updateLineNumberWidth();
    const EditHistory::Selection &s = reverse ? change.before : change.after;
    const long length = SendScintilla(SCI_GETLENGTH);
    // Limited to the document's length so the selection cannot point past its end.
    SendScintilla(SCI_SETSEL, std::min<long>(s.anchor, length), std::min<long>(s.caret, length));
}

// An open change is recorded first, otherwise the newest edit would be passed over and an older
// one undone on top of it.
void CodeView::undo() {
    closeChange();
    if (m_history.canUndo())
        apply(m_history.takeUndo(), true);
}

void CodeView::redo() {
    closeChange();
    if (m_history.canRedo())
        apply(m_history.takeRedo(), false);
}

void CodeView::copy() {
    if (!hasSelectedBytes())
        return;
    ClipboardBytes::put(DocumentText::toClipboard(selectedBytes()), m_charset);
}

// Without a selection it must stop here: SCI_CLEAR would delete the next character, and the
// clipboard would not hold it.
void CodeView::cut() {
    if (!hasSelectedBytes())
        return;
    copy();
    beginChange();
    SendScintilla(SCI_CLEAR);
    endChange();
}

void CodeView::paste() {
    // Our own text comes back byte for byte; other text is stored in the document's set.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QByteArray bytes;
    if (const auto own = ClipboardBytes::ownBytes(data))
        bytes = *own;
    else if (data)
        bytes = Charset::encode(data->text(), m_charset);
    // Nothing on the clipboard, or no text in it, leaves the selection as it is instead of
    // deleting it.
    if (bytes.isEmpty())
        return;
    replaceSelectionBytes(DocumentText::fromClipboard(bytes));
}

// Grouped because a break over a selection is a delete and an insert, which should undo together.
void CodeView::breakLine() {
    beginChange();
    SendScintilla(SCI_NEWLINE);
    endChange();
}

// Opens a line after the caret and leaves the caret where it was. The target replacement keeps
// selected text, which SCI_NEWLINE would delete; only the selection is dropped.
void CodeView::insertLineAtCaret() {
    const long at = SendScintilla(SCI_GETCURRENTPOS);
    beginChange();
    SendScintilla(SCI_SETTARGETRANGE, at, at);
    SendScintilla(SCI_REPLACETARGET, 1UL, "\n");
    SendScintilla(SCI_SETEMPTYSELECTION, at);
    endChange();
}

// Shifts every line the selection touches by one step, or the caret's line if nothing is selected.
// The line numbers stay valid throughout, as only leading white space changes.
void CodeView::indentBlock(bool indent) {
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const long first = SendScintilla(SCI_LINEFROMPOSITION, start);
    long last = SendScintilla(SCI_LINEFROMPOSITION, end);
    // A selection that ends at the start of a line leaves that line alone.
    if (last > first && SendScintilla(SCI_POSITIONFROMLINE, last) == end)
        --last;
    beginChange();
    for (long line = first; line <= last; ++line) {
        // A width in columns, not bytes. Taking a step back stops at the margin: width 3 becomes
        // 1, and width 1 becomes 0.
        const long width = SendScintilla(SCI_GETLINEINDENTATION, line);
        SendScintilla(SCI_SETLINEINDENTATION, line,
                      indent ? width + indentStep : std::max(0L, width - indentStep));
    }
    endChange();
}

// Tries the bracket after the caret, then the one before it: with the caret at 12, position 12 and
// then 11. Without a match the caret stays.
void CodeView::goToMatchingBracket() {
    const long at = SendScintilla(SCI_GETCURRENTPOS);
    long match = SendScintilla(SCI_BRACEMATCH, at, 0L);
    if (match < 0 && at > 0)
        match = SendScintilla(SCI_BRACEMATCH, at - 1, 0L);
    if (match >= 0)
        SendScintilla(SCI_GOTOPOS, match);
}

void CodeView::toggleBookmark(int number) {
    const long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    // Line markers come as a bit set, so bookmark 3 is bit value 8. Read before the deletion
    // below, which removes the number from every line and so keeps each bookmark on one line at
    // most.
    const bool here = SendScintilla(SCI_MARKERGET, line) & (1 << number);
    SendScintilla(SCI_MARKERDELETEALL, number);
    if (!here) {
        SendScintilla(SCI_MARKERADD, line, number);
        m_bookmarkColumn[number] = caretColumn() - 1;
    }
}

// The marker moves with its line as text is edited, but the stored column does not. It is
// therefore cut at the line's end: column 40 on a line now 12 bytes long goes to 12. A number that
// is not set does nothing.
void CodeView::goToBookmark(int number) {
    const long line = SendScintilla(SCI_MARKERNEXT, 0L, long(1 << number));
    if (line < 0)
        return;
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    SendScintilla(SCI_GOTOPOS, std::min<long>(start + m_bookmarkColumn[number], end));
}

// Runs after every recorded change but touches the margin only when the number of digits differs.
// There is room for at least two digits and one to spare: 7 lines measure "999", 1200 lines
// "99999".
void CodeView::updateLineNumberWidth() {
    const int digits = int(QString::number(lines()).size());
    if (digits == m_lineDigits)
        return;
    m_lineDigits = digits;
    setMarginWidth(numberMargin, QString(std::max(digits, 2) + 1, QLatin1Char('9')));
}
