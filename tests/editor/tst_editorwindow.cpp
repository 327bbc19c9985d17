/*
 * Runs the HTML editor window through its menus, keys, dialogs, clipboard, accessibility interface
 * and preview, and compares bytes, caret, captions and files with exact expectations. Tests build
 * their own window over one shared dialog recorder, which is emptied before each run, and use
 * files in one scratch folder that also serves as the program folder. File names for the dialogs
 * are queued before the command that asks for them. handOff() blocks until the window closes, so
 * what has to happen meanwhile is put on a zero timer first. Offsets into the document count
 * bytes, with a line break as one byte whatever the source text used.
 */
#include "common/filebytes.h"
#include "common/testservices.h"
#include "editor/codeview.h"
#include "editor/editoricons.h"
#include "editor/editorwindow.h"
#include "text/programfolder.h"

#include "browser/browserpage.h"
#include "browser/pagepreview.h"
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <QJsonValue>

using Lines = QList<QByteArray>;

namespace {

const Lines templateLines = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
    "<html>",
    "<head>",
    "<title>Untitled Document</title>",
    "<meta http-equiv=\"Content-Type\" content=\"text/html\">",
    "</head>",
    "",
    "",
    "</body>",
    "</html>",
};

const QString headMessage = QStringLiteral("Can not find <HEAD> tag>");
const QString closingHeadMessage = QStringLiteral("Can not find closing </HEAD> tag>");
const QString bodyMessage = QStringLiteral("Can not find <BODY> tag>");

// The file is closed as the helper returns, so the bytes are on disk before the window reads them.
// A failed check leaves this helper alone, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Makes one undoable change at the end of the document.
void typeSomething(TForm4 &w) {
    CodeView *v = w.codeView();
    // An empty selection at the end makes the replacement a pure insertion. Calls in a row count
    // as separate changes, which the history limit test depends on.
    v->setSelectionBytes(v->bytes().size(), v->bytes().size());
    v->replaceSelectionBytes("x");
}

// Shows the window with the text, active, the code view focused and its caret at `caret`, as
// a user starts typing; false when the window did not become active.
bool readyForKeys(TForm4 &w, const QByteArray &text, qsizetype caret) {
    w.loadHandOff(text);
    w.show();
    w.activateWindow();
    // Without an active window the application has no focus widget, and the key events of the
    // callers would have nowhere to go.
    if (!QTest::qWaitForWindowActive(&w))
        return false;
    w.codeView()->setFocus();
    w.codeView()->setSelectionBytes(caret, caret);
    return true;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot whose name has a twin ending
// in _data once per row of that twin's table.
class TestEditorWindow final : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Windows get a reference to this one object, so a test can queue further answers or read the
    // records while its window exists.
    RecordingDialogService m_dialogs;

    QString path(const char *name) const { return m_folder.filePath(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase() {
        // A failure here makes Qt Test skip the test functions, which would otherwise write to
        // paths in a folder that does not exist.
        QVERIFY(m_folder.isValid());
        ProgramFolder::setOverride(m_folder.path());
    }
    // Runs before each test function and each data row, so leftover answers or recorded messages
    // cannot leak from one into the next. Assigning keeps the object itself in place.
    void init() { m_dialogs = RecordingDialogService(); }

    // Flattens the menus to one string per entry, "menu|entry|shortcut", with "-" for a separator.
    // Comparing the whole list checks order and count as well as texts: a separator in File gives
    // "File|-|", and Open gives "File|Open|Ctrl+O".
    void menusAndCaptions() {
        TForm4 w(m_dialogs);
        QStringList entries;
        for (QAction *menu : w.menuBar()->actions()) {
            for (QAction *entry : menu->menu()->actions())
                entries.append(menu->text() + QLatin1Char('|') +
                               (entry->isSeparator() ? QStringLiteral("-") : entry->text()) +
                               QLatin1Char('|') + entry->shortcut().toString());
        }
        const char *const expectedEntries[] = {"File|New|",
                                               "File|Open|Ctrl+O",
                                               "File|Save As|Ctrl+S",
                                               "File|-|",
                                               "File|Close Editor|",
                                               "Edit|Cut|Ctrl+X",
                                               "Edit|Copy|Ctrl+C",
                                               "Edit|Paste|Ctrl+V",
                                               "Edit|-|",
                                               "Edit|Undo|Ctrl+Z",
                                               "Edit|Redo|Ctrl+Y",
                                               "Edit|-|",
                                               "Edit|Select All|Ctrl+A",
                                               "Find...|Go to <HEAD> tag|",
                                               "Find...|Go before closing </head> tag|",
                                               "Find...|Go to inside <body> tag|"};
        QStringList expected;
        for (const char *entry : expectedEntries)
            expected.append(QLatin1String(entry));
        QCOMPARE(entries, expected);
        QCOMPARE(w.headButton()->text(), QStringLiteral("Go to <head> tag"));
        QCOMPARE(w.closingHeadButton()->text(), QStringLiteral("Go before closing </head> tag"));
        QCOMPARE(w.bodyButton()->text(), QStringLiteral("Go to <body> tag"));
        QCOMPARE(w.closeButton()->text(), QStringLiteral("Close"));
        QCOMPARE(w.pages()->tabText(0), QStringLiteral("Code View"));
        QCOMPARE(w.pages()->tabText(1), QStringLiteral("Preview"));
        // Size and position are read before the window is ever shown, so they must be set by the
        // constructor.
        QCOMPARE(w.size(), QSize(641, 483));
        QCOMPARE(w.pos(), QPoint(140, 88));
        QVERIFY(!w.previewBrowser()); // the engine starts with the first preview
    }

    void handOff_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Lines>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\nc") << Lines{"a", "b", "c"};
        QTest::newRow("lone CR") << QByteArray("a\rb") << Lines{"a", "b"};
        QTest::newRow("lone LF") << QByteArray("a\n\nb") << Lines{"a", "", "b"};
        // A break ends a line rather than starting a new one, so a last break adds no empty line.
        QTest::newRow("trailing break") << QByteArray("a\r\n") << Lines{"a"};
        // CR LF is one break only in that order. Here the LF ends "a", and the lone CR then ends
        // an empty line before "b".
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << Lines{"a", "", "b"};
        // No text means no lines at all, not one empty line.
        QTest::newRow("empty") << QByteArray() << Lines{};
    }
    void handOff() {
        QFETCH(QByteArray, text);
        QFETCH(Lines, lines);
        TForm4 w(m_dialogs);
        // Leaves the window in a used state, with old text, a change to undo and a selection, so
        // that the checks below can tell whether handOff() clears them.
        w.loadHandOff("old\r\nlines\r\n");
        typeSomething(w);
        w.codeView()->setSelectionBytes(2, 6);
        const QString caption = w.windowTitle();

        bool modalWhileShown = false;
        // Must be set before handOff(), which does not return until the window is closed. The
        // timer fires in the event loop of that call, looks at the window while it is shown and
        // then ends the wait with the Close button.
        QTimer::singleShot(0, &w, [&] {
            modalWhileShown = w.isVisible() && w.isModal() && w.pages()->currentIndex() == 0;
            w.closeButton()->click();
        });
        w.handOff(text);

        // Also fails when the timer did not run before handOff() returned, as the flag is then
        // still false.
        QVERIFY(modalWhileShown);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.documentLines(), lines);
        QCOMPARE(w.codeView()->caretLine(), 1);
        QCOMPARE(w.codeView()->caretColumn(), 1);
        QVERIFY(!w.codeView()->hasSelectedBytes());
        QVERIFY(!w.codeView()->history().canUndo());
        QVERIFY(!w.codeView()->history().canRedo());
        QCOMPARE(w.windowTitle(), caption);
        // Handed text does not set the break style: the rows with a lone CR or LF still leave the
        // CR LF a new window starts with.
        QCOMPARE(w.lineBreak(), QByteArray("\r\n"));
    }

    void newThenUndo() {
        TForm4 w(m_dialogs);
        w.loadHandOff("something\nelse");
        typeSomething(w);
        w.newDocument();
        QCOMPARE(w.documentLines(), templateLines);
        // The line lengths add up to 180, and ten breaks of two bytes bring the file to 200. The
        // last line gets a break too.
        QCOMPARE(w.documentFileBytes().size(), 63 + 6 + 6 + 32 + 52 + 7 + 0 + 0 + 7 + 7 + 10 * 2);
        QCOMPARE(w.windowTitle(), QStringLiteral("Internal HTML Editor - [Untitled]"));
        // Only the state after the pair is compared, so the check holds whether New is a step that
        // can be undone or starts with an empty history.
        w.undo();
        w.redo();
        QCOMPARE(w.documentLines(), templateLines);
    }

    // The line-break style comes from the last opened file and lasts for the window's lifetime.
    void lineBreakStyleFollowsOpenedFile() {
        TForm4 w(m_dialogs);
        writeFile(path("lf.htm"), "<p>one</p>\n<p>two</p>\n");
        writeFile(path("crlf.htm"), "x\r\ny");
        // Opening and saving draw from the same queue, so the names stand in the order of the
        // calls: open, save, save, open, save.
        m_dialogs.fileAnswers << path("lf.htm") << path("out1.htm") << path("out2.htm")
                              << path("crlf.htm") << path("out3.htm");
        w.openDocument();
        QCOMPARE(w.lineBreak(), QByteArray("\n"));
        w.saveAs();
        QCOMPARE(readFile(path("out1.htm")), QByteArray("<p>one</p>\n<p>two</p>\n"));
        // Handing over CR LF text after an LF file was opened must not change the style, so
        // out2.htm comes out with LF.
        w.loadHandOff("a\r\nb\r\n");
        w.saveAs();
        QCOMPARE(readFile(path("out2.htm")), QByteArray("a\nb\n"));
        w.openDocument();
        QCOMPARE(w.lineBreak(), QByteArray("\r\n"));
        w.saveAs();
        // The opened file ended without a break after "y"; saving writes one after the last line
        // as well.
        QCOMPARE(readFile(path("out3.htm")), QByteArray("x\r\ny\r\n"));
        QVERIFY(m_dialogs.errors.isEmpty());

        // Both dialogs keep their own settings and the last name chosen in them.
        const FileDialogSettings &save = m_dialogs.fileDialogs.at(4);
        QCOMPARE(save.filter, QStringLiteral("HTML Files|*.htm;*.html|All Files|*"));
        QCOMPARE(save.defaultSuffix, QStringLiteral("htm"));
        QVERIFY(save.confirmOverwrite && save.confirmCreate);
        // Index 4 is the third save. Its settings were recorded before it was answered, so they
        // hold the name chosen at index 2 and not crlf.htm, which was opened at index 3.
        QCOMPARE(save.lastName, path("out2.htm"));
        // Index 3 is the second opening, which still remembers the file from index 0 although two
        // saves came between.
        QCOMPARE(m_dialogs.fileDialogs.at(3).lastName, path("lf.htm"));
        QVERIFY(m_dialogs.fileDialogs.at(3).defaultSuffix.isEmpty());
    }

    void emptyDocumentSavesNoBytes() {
        TForm4 w(m_dialogs);
        // The old content shows that saving empties an existing file. With no lines in the
        // document there is no final break either, so the result is zero bytes.
        writeFile(path("full.htm"), "old content");
        m_dialogs.fileAnswers << path("full.htm");
        w.loadHandOff({});
        w.saveAs();
        QCOMPARE(readFile(path("full.htm")), QByteArray());
    }

    void captionSequence() {
        TForm4 w(m_dialogs);
        const QString base = QStringLiteral("Internal HTML Editor");
        QCOMPARE(w.windowTitle(), base);
        w.loadHandOff("a");
        // A hand-over leaves the caption as it is; New, opening and saving are what change it.
        QCOMPARE(w.windowTitle(), base);
        w.newDocument();
        QCOMPARE(w.windowTitle(), base + QStringLiteral(" - [Untitled]"));

        writeFile(path("page.html"), "<html>\r\n");
        // In order: open page.html, cancel an opening, save as saved.htm, cancel a save, open
        // missing.htm. The last one is never written, so reading it must fail.
        m_dialogs.fileAnswers << path("page.html") << QString() << path("saved.htm") << QString()
                              << path("missing.htm");
        w.openDocument();
        QCOMPARE(w.windowTitle(),
                 base + QStringLiteral(" - [") + path("page.html") + QLatin1Char(']'));
        // Puts the preview in front so that the check after the cancelled dialog means something:
        // the command returns to the Code View even when no file is chosen.
        w.pages()->setCurrentIndex(1);
        w.openDocument(); // cancelled
        QCOMPARE(w.pages()->currentIndex(), 0);
        QCOMPARE(w.windowTitle(),
                 base + QStringLiteral(" - [") + path("page.html") + QLatin1Char(']'));
        w.saveAs();
        const QString saved = base + QStringLiteral(" - [") + path("saved.htm") + QLatin1Char(']');
        QCOMPARE(w.windowTitle(), saved);
        w.pages()->setCurrentIndex(1);
        w.saveAs(); // cancelled
        QCOMPARE(w.pages()->currentIndex(), 0);

        // A file that cannot be read: an error naming it; document and caption stay.
        w.loadHandOff("kept\n");
        w.openDocument();
        QCOMPARE(m_dialogs.errors.size(), 1);
        QVERIFY(m_dialogs.errors.constFirst().contains(path("missing.htm")));
        // The failed opening must not empty the document first: the line handed over just before
        // is still there.
        QCOMPARE(w.documentLines(), Lines{"kept"});
        QCOMPARE(w.windowTitle(), saved);

        // The caption must also survive a full hand-over with the window shown and closed, not
        // just the loading of text.
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        w.handOff("another pane");
        QCOMPARE(w.windowTitle(), saved);
    }

    void saveAsFailureIsReported() {
        TForm4 w(m_dialogs);
        w.newDocument();
        // The folders in this path do not exist, so the file cannot be created. The caption must
        // then stay at [Untitled] and not take the name that failed.
        const QString target = path("no/such/folder/x.htm");
        m_dialogs.fileAnswers << target;
        w.saveAs();
        QCOMPARE(m_dialogs.errors.size(), 1);
        QVERIFY(m_dialogs.errors.constFirst().contains(target));
        QCOMPARE(w.windowTitle(), QStringLiteral("Internal HTML Editor - [Untitled]"));
    }

    void bytesSurviveOpenAndSave_data() {
        QTest::addColumn<QByteArray>("file");
        // Holds a NUL, letters of 8-bit sets and sequences that are not valid UTF-8, so a detour
        // through decoded text would change the bytes.
        static const char raw[] = "nul\0here \xE9t\xE9 \xC3\x28 \xFF\xFE end";
        // The size less one drops just the closing NUL. Built from the pointer alone, the array
        // would end at the NUL inside, after "nul".
        const QByteArray odd(raw, sizeof(raw) - 1);
        // Both longer rows keep to one break style and end with a break. Saving writes one style
        // throughout and a break after the last line, so other files would not come back byte for
        // byte.
        QTest::newRow("CR LF") << (odd + "\r\n<p>\x80\x81</p>\r\n\r\nlast\r\n");
        QTest::newRow("LF") << (odd + "\n\xF0\x9F\x98\x80 ok\n");
        QTest::newRow("only NUL") << QByteArray("\0\n", 2);
    }
    void bytesSurviveOpenAndSave() {
        QFETCH(QByteArray, file);
        TForm4 w(m_dialogs);
        writeFile(path("odd.htm"), file);
        m_dialogs.fileAnswers << path("odd.htm") << path("odd-saved.htm");
        w.openDocument();
        w.saveAs();
        QCOMPARE(readFile(path("odd-saved.htm")), file);
    }

    // Rows pair a document with a command and give the line where the caret must end up, counted
    // from 1, and the message expected, empty when the tag is found. Selections are byte offsets
    // given as anchor, then caret.
    void goTo_data() {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<int>("command");    // 0 head, 1 closing head, 2 body
        QTest::addColumn<int>("selectFrom"); // -1: no selection before
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("template head") << templateLines << 0 << -1 << -1 << 3 << QString();
        QTest::newRow("template closing head") << templateLines << 1 << -1 << -1 << 6 << QString();
        QTest::newRow("template body") << templateLines << 2 << -1 << -1 << 1 << bodyMessage;
        QTest::newRow("body with attributes")
            << Lines{"<html>", "", "<BODY bgcolor=white>"} << 2 << -1 << -1 << 3 << QString();
        QTest::newRow("plain body")
            << Lines{"<html>", "<body>", "x"} << 2 << 8 << 9 << 2 << bodyMessage;
        QTest::newRow("header first")
            << Lines{"<x>", "</header>", "</head>"} << 1 << -1 << -1 << 2 << QString();
        QTest::newRow("capitals") << Lines{"", "<HEAD>"} << 0 << -1 << -1 << 2 << QString();
        // For the head the tag must match up to its closing bracket, so one with attributes is not
        // found.
        QTest::newRow("head with attributes")
            << Lines{"<head profile=x>", "a", "b"} << 0 << -1 << -1 << 1 << headMessage;
        QTest::newRow("head after html")
            << Lines{"<x>", "<html><head>"} << 0 << -1 << -1 << 2 << QString();
        QTest::newRow("not found, selection ends on line 3")
            << Lines{"a", "b", "c", "d"} << 1 << 5 << 2 << 3 << closingHeadMessage;
        // The search works on plain text, so a tag inside an HTML comment counts.
        QTest::newRow("in a comment")
            << Lines{"<!-- <head> -->", "<head>"} << 0 << -1 << -1 << 1 << QString();
    }
    void goTo() {
        QFETCH(Lines, lines);
        QFETCH(int, command);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(int, line);
        QFETCH(QString, message);
        TForm4 w(m_dialogs);
        QByteArray text = lines.join("\r\n");
        w.loadHandOff(text);
        const QByteArray before = w.documentFileBytes();
        if (selectFrom >= 0)
            w.codeView()->setSelectionBytes(selectFrom, selectTo);
        // Indexed by the command column, so the order here must match the numbers in the table.
        const QList<void (TForm4::*)()> commands = {&TForm4::goToHead, &TForm4::goBeforeClosingHead,
                                                    &TForm4::goToBody};
        (w.*commands.at(command))();
        // A tag that is found must bring up no message at all, hence the empty list rather than a
        // list with an empty string.
        QCOMPARE(m_dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(w.codeView()->caretLine(), line);
        QCOMPARE(w.codeView()->caretColumn(), 1);
        QVERIFY(!w.codeView()->hasSelectedBytes());
        // Going to a tag moves the caret and drops the selection but must leave the document's
        // bytes alone.
        QCOMPARE(w.documentFileBytes(), before);
    }

    void foundLineComesIntoView() {
        TForm4 w(m_dialogs);
        Lines lines(2000, "filler");
        // Index 1500 counts from 0, as Scintilla numbers its lines, so it can be compared directly
        // with the first visible line below.
        lines[1500] = "</HEAD>";
        w.loadHandOff(lines.join('\n'));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.closingHeadButton()->click();
        CodeView *v = w.codeView();
        const long first = v->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
        const long shown = v->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
        QVERIFY(first < 1500 && 1500 < first + shown);
        // The line has to sit in the middle, give or take one for rounding. With 30 lines shown, a
        // first line of 1485 gives 1485 + 15 = 1500.
        QVERIFY(qAbs(1500 - (first + shown / 2)) <= 1);
        // The click went to a button, so the command itself has to give the focus back to the
        // code.
        QCOMPARE(QApplication::focusWidget(), v);
        w.close();
    }

    // Keys reach the code view or the window's menu commands as bound.
    void keys_data() {
        using Keys = QList<QKeyCombination>;
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("Ctrl+Y redoes")
            << QByteArray("ab\ncd") << 0
            << Keys{Qt::Key_X, Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y} << QByteArray("xab\ncd")
            << 1;
        // Three letters go in, and a single undo takes them all out again.
        QTest::newRow("typing is one change")
            << QByteArray("ab") << 2 << Keys{Qt::Key_X, Qt::Key_Y, Qt::Key_Z, Qt::CTRL | Qt::Key_Z}
            << QByteArray("ab") << 2;
        QTest::newRow("Alt+Backspace undoes, Ctrl+Shift+Z redoes")
            << QByteArray("ab") << 1
            << Keys{Qt::Key_Return, Qt::ALT | Qt::Key_Backspace, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}
            << QByteArray("a\nb") << 2;
        QTest::newRow("Ctrl+Shift+Y deletes the rest of the line")
            << QByteArray("abc\ndef") << 1 << Keys{Qt::CTRL | Qt::SHIFT | Qt::Key_Y}
            << QByteArray("a\ndef") << 1;
        // The space after the word goes with it, leaving "two" and not " two".
        QTest::newRow("Ctrl+T deletes the word after")
            << QByteArray("one two") << 0 << Keys{Qt::CTRL | Qt::Key_T} << QByteArray("two") << 0;
        QTest::newRow("Ctrl+Backspace deletes the word before")
            << QByteArray("one two") << 7 << Keys{Qt::CTRL | Qt::Key_Backspace}
            << QByteArray("one ") << 4;
        // Differs from Ctrl+M in the next row by the caret alone: both split the line, but here it
        // stays before the break at 1, and there it moves past it to 2.
        QTest::newRow("Ctrl+N inserts a line")
            << QByteArray("ab") << 1 << Keys{Qt::CTRL | Qt::Key_N} << QByteArray("a\nb") << 1;
        QTest::newRow("Ctrl+M breaks the line")
            << QByteArray("ab") << 1 << Keys{Qt::CTRL | Qt::Key_M} << QByteArray("a\nb") << 2;
        QTest::newRow("Tab inserts nothing")
            << QByteArray("ab") << 1 << Keys{Qt::Key_Tab} << QByteArray("ab") << 1;
        // Two steps in and one step out leave an indent of two spaces on the first line. The caret
        // stays at 0, in front of them.
        QTest::newRow("Ctrl+Shift+I indents, Ctrl+Shift+U unindents")
            << QByteArray("a\nb") << 0
            << Keys{Qt::CTRL | Qt::SHIFT | Qt::Key_I, Qt::CTRL | Qt::SHIFT | Qt::Key_I,
                    Qt::CTRL | Qt::SHIFT | Qt::Key_U}
            << QByteArray("  a\nb") << 0;
        // Sets bookmark 3 at offset 5, leaves for the end at 11 and jumps back. The caret returns
        // to the exact spot, not to the start of its line at 4.
        QTest::newRow("bookmark") << QByteArray("abc\ndef\nghi") << 5
                                  << Keys{Qt::CTRL | Qt::SHIFT | Qt::Key_3, Qt::CTRL | Qt::Key_End,
                                          Qt::CTRL | Qt::Key_3}
                                  << QByteArray("abc\ndef\nghi") << 5;
        // Two steps to the right select "ab"; cutting leaves "c", End moves behind it, and pasting
        // gives "cab" with the caret at 3.
        QTest::newRow("Shift+Delete cuts, Shift+Insert pastes")
            << QByteArray("abc") << 0
            << Keys{Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right,
                    Qt::SHIFT | Qt::Key_Delete, Qt::Key_End, Qt::SHIFT | Qt::Key_Insert}
            << QByteArray("cab") << 3;
        // The Shift press is a key event of its own between the letters. It must not close the
        // running typing step, so one undo empties the document.
        QTest::newRow("Shift for a capital keeps the typing step")
            << QByteArray() << 0
            << Keys{Qt::Key_A, Qt::SHIFT | Qt::Key_B, Qt::Key_C, Qt::CTRL | Qt::Key_Z}
            << QByteArray() << 0;
        // From the "<" at 0 the caret jumps to just before the matching ">", the tenth character,
        // at offset 9.
        QTest::newRow("Ctrl+Shift+B matching bracket")
            << QByteArray("<a href=x>") << 0 << Keys{Qt::CTRL | Qt::SHIFT | Qt::Key_B}
            << QByteArray("<a href=x>") << 9;
    }
    void keys() {
        using Keys = QList<QKeyCombination>;
        QFETCH(QByteArray, text);
        QFETCH(int, caret);
        QFETCH(Keys, keys);
        QFETCH(QByteArray, result);
        QFETCH(int, caretAfter);
        TForm4 w(m_dialogs);
        QVERIFY(readyForKeys(w, text, caret));
        CodeView *v = w.codeView();
        // The focus widget is looked up anew for each key, so keys go where a real keyboard would
        // send them even after one that moves the focus.
        for (const QKeyCombination key : keys)
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        QCOMPARE(v->bytes(), result);
        QCOMPARE(v->caretPosition(), caretAfter);
        w.close();
    }

    void tabMovesFocusOn() {
        TForm4 w(m_dialogs);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.codeView()->setFocus();
        // Completes the Tab row of the table above, which shows that no text is inserted: the key
        // has to move the focus instead.
        QTest::keyClick(w.codeView(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != w.codeView());
        w.close();
    }

    void clipboardChangesAreWhole() {
        TForm4 w(m_dialogs);
        w.loadHandOff("head\r\ntail");
        CodeView *v = w.codeView();
        // Mixes the three kinds of break. Each becomes one break of a single byte in the document,
        // so the paste adds 3 + 1 + 3 + 1 + 5 + 1 = 14 bytes.
        QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\rthree\n"));
        v->setSelectionBytes(4, 4);
        w.paste();
        QCOMPARE(w.documentLines(), (Lines{"headone", "two", "three", "", "tail"}));
        QCOMPARE(v->caretPosition(), 4 + 14);
        // Covers "headone", the break and "two", 7 + 1 + 3 bytes. The copy carries CR LF although
        // the document counts the break as one.
        v->setSelectionBytes(0, 11);
        w.copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("headone\r\ntwo"));
        w.cut();
        QCOMPARE(w.documentLines(), (Lines{"", "three", "", "tail"}));
        // The first undo brings back the cut and the second takes out the paste, so each of them
        // must be one step however many lines it touched.
        w.undo();
        QCOMPARE(w.documentLines(), (Lines{"headone", "two", "three", "", "tail"}));
        w.undo();
        QCOMPARE(w.documentLines(), (Lines{"head", "tail"}));
        w.redo();
        w.redo();
        QCOMPARE(w.documentLines(), (Lines{"", "three", "", "tail"}));
        w.selectAll();
        QCOMPARE(v->anchorPosition(), 0);
        QCOMPARE(v->caretPosition(), v->bytes().size());
    }

    // After Ctrl+Shift+C, Shift+arrows grow the column; its copy joins lines by CR LF.
    void columnSelection() {
        TForm4 w(m_dialogs);
        // The caret starts at column 1. One step right and two down span columns 1 to 2 on three
        // lines, which picks "b", "e" and "h".
        QVERIFY(readyForKeys(w, "abc\r\ndef\r\nghi", 1));
        CodeView *v = w.codeView();
        QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
            QTest::keyClick(v, key, Qt::ShiftModifier);
        QVERIFY(v->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
        QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                 QByteArray("b\r\ne\r\nh"));
        w.close();
    }

    // Cut, Copy and Paste keep 8-bit bytes; other programs' text is stored in the document's set.
    void eightBitBytesSurviveTheClipboard() {
        TForm4 w(m_dialogs);
        const QByteArray line("caf\xE9 na\xEFve \x80\xFF");
        w.loadHandOff("<p>\r\n" + line + "\r\n");
        CodeView *v = w.codeView();
        // The second line starts at 4: three bytes for the tag and one for the break, even though
        // CR LF was handed over.
        v->setSelectionBytes(4, 4 + line.size());
        w.cut();
        // The raw bytes must be on the clipboard unchanged, while other programs asking for text
        // get them decoded as Windows-1252, where 0x80 is the euro sign.
        QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")), line);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("caf\u00E9 na\u00EFve \u20AC\u00FF"));
        v->setSelectionBytes(0, 0);
        w.paste();
        QCOMPARE(w.documentLines(), (Lines{line + "<p>", ""}));
        // This text comes as Unicode from outside. The first two letters exist in Windows-1252 as
        // 0xE9 and 0x80; U+4E2D does not, and is written as a reference with its decimal number,
        // 20013.
        QApplication::clipboard()->setText(QStringLiteral("\u00E9\u20AC\u4E2D"));
        w.paste();
        QCOMPARE(w.documentLines(), (Lines{line + "\xE9\x80&#20013;<p>", ""}));
    }

    // Typed letters are stored in the document's set: the euro sign is 0x80 in Windows-1252, a
    // letter the set lacks becomes a character reference, the typing is one step to undo, and
    // overtype replaces one character.
    void typingIntoAnEightBitDocument() {
        TForm4 w(m_dialogs);
        const QByteArray text("caf\xE9");
        QVERIFY(readyForKeys(w, text, 0));
        CodeView *v = w.codeView();
        // Sends letters as the text of a key event without a known key, so that characters missing
        // from a keyboard layout can be typed. It sends one UTF-16 unit at a time, which rules out
        // letters that need two.
        const auto type = [v](const QString &letters) {
            for (const QChar c : letters)
                QTest::sendKeyEvent(QTest::Click, v, Qt::Key_unknown, QString(c), Qt::NoModifier);
        };
        type(QStringLiteral("\u00E9\u20AC\u4E2D"));
        QCOMPARE(v->bytes(), "\xE9\x80&#20013;" + text);
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(v->bytes(), text);
        v->setOverwriteMode(true);
        type(QStringLiteral("\u20AC"));
        // The literal is split because a hex escape takes in all hex digits that follow: written
        // together, the "a" and "f" would become part of the number.
        QCOMPARE(v->bytes(), QByteArray("\x80"
                                        "af\xE9"));
        w.close();
    }

    // A document is drawn in its set: Windows-1252 by the 8-bit code page, over the same bytes.
    void documentCharset_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<long>("codePage");
        QTest::addColumn<QByteArray>("composed");
        // The column is declared as long to match what SendScintilla returns. Qt Test insists on
        // the exact type when a row is filled, hence also the 0L.
        const long utf8 = QsciScintillaBase::SC_CP_UTF8;
        QTest::newRow("Latin-1") << QByteArray("caf\xE9") << 0L << QByteArray("\xE9");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9") << utf8 << QByteArray("\xC3\xA9");
        // The declared set wins over the bytes: they would be valid UTF-8, but the META asks for
        // Latin-1. The document keeps its two bytes, and a newly composed letter is stored as one.
        QTest::newRow("Latin-1 META")
            << QByteArray("<meta charset=iso-8859-1>caf\xC3\xA9") << 0L << QByteArray("\xE9");
    }
    void documentCharset() {
        QFETCH(QByteArray, text);
        QFETCH(long, codePage);
        QFETCH(QByteArray, composed);
        TForm4 w(m_dialogs);
        w.loadHandOff(text);
        CodeView *v = w.codeView();
        QCOMPARE(v->SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE), codePage);
        QCOMPARE(v->bytes(), text);
        // A letter composed by an input method (a dead key) is stored in the document's set.
        QVERIFY(v->testAttribute(Qt::WA_InputMethodEnabled));
        v->setSelectionBytes(text.size(), text.size());
        QInputMethodEvent compose;
        compose.setCommitString(QStringLiteral("\u00E9"));
        QApplication::sendEvent(v, &compose);
        QCOMPARE(v->bytes(), text + composed);
    }

    // Every toolbar button and Edit menu entry has an icon, all from one set.
    void iconsFromOneSet() {
        TForm4 w(m_dialogs);
        // The toolbar and the Edit menu are simply joined, so a command found in both is counted
        // twice.
        QList<QAction *> actions = w.findChild<QToolBar *>()->actions();
        for (QAction *menu : w.menuBar()->actions())
            if (menu->text() == QLatin1String("Edit"))
                actions += menu->menu()->actions();
        int icons = 0;
        for (QAction *a : actions) {
            if (a->isSeparator())
                continue;
            QVERIFY2(!a->icon().pixmap(16, 16).isNull(), qPrintable(a->text()));
            ++icons;
        }
        // Six commands from the Edit menu, separators left out, and six from the toolbar. The
        // fixed number keeps the loop from passing on empty lists.
        QCOMPARE(icons, 12);
        // Asks for the editor's own pictures in place of the desktop theme's, so that the names
        // are checked whatever theme the machine has.
        const EditorIcons own(false);
        QVERIFY(!own.fromTheme());
        for (const QString &name : EditorIcons::names())
            QVERIFY2(!own.icon(name).pixmap(16, 16).isNull(), qPrintable(name));
    }

    // A jump to the end of a large document colours what is shown, the rest in idle time.
    void colouringIsLazy() {
        QByteArray text;
        while (text.size() < 8 * 1024 * 1024)
            text += "<p class=\"row\"><a href=\"x.htm\">link</a> text text</p>\r\n";
        TForm4 w(m_dialogs);
        w.loadHandOff(text);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CodeView *v = w.codeView();
        v->setFocus();
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        // Paints at once, without going back to the event loop, so idle colouring gets no turn
        // between this paint and the check that part of the text is still uncoloured.
        v->viewport()->repaint();
        const long length = v->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        QVERIFY(v->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < length);
        // Runs the event loop while it waits, which gives the idle work its time; it has to reach
        // the end of the text within a minute.
        QTRY_COMPARE_WITH_TIMEOUT(v->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED), length,
                                  60000);
        w.close();
    }

    // Assistive technology reads the document's text and caret in the document's set.
    void accessibleText() {
        TForm4 w(m_dialogs);
        w.loadHandOff("caf\xE9\r\n\x93x\x94");
        CodeView *v = w.codeView();
        // Offsets 0 to 3 hold the first word, 4 the break, and 5 to 7 the quoted letter, so this
        // selects the opening quote and the "x", with the caret before the closing quote.
        v->setSelectionBytes(5, 7);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(v);
        QVERIFY(iface && iface->textInterface());
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QAccessibleTextInterface *text = iface->textInterface();
        // Four letters, one break and three more characters; the CR LF handed over counts once.
        QCOMPARE(text->characterCount(), 8);
        QCOMPARE(text->text(0, -1), QStringLiteral("caf\u00E9\n\u201Cx\u201D"));
        QCOMPARE(text->cursorPosition(), 7);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 5);
        QCOMPARE(end, 7);
    }

    // Lines, words and characters by byte offset, also after a letter of two bytes.
    void accessibleTextUnits_data() {
        // The letter picks the call: 'a' for the text at the offset, 'b' for before it and 'f' for
        // after it.
        QTest::addColumn<char>("where");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const auto line = QAccessible::LineBoundary;
        QTest::newRow("line at") << 'a' << 8 << line << QStringLiteral("zwei drei") << 6 << 15;
        // A line that is followed by another includes its break: "caf" is three bytes, the
        // accented letter two and the break one, so the range ends at 6.
        QTest::newRow("line before") << 'b' << 8 << line << QStringLiteral("caf\u00E9\n") << 0 << 6;
        QTest::newRow("line after") << 'f' << 2 << line << QStringLiteral("zwei drei") << 6 << 15;
        // With no further line the answer is empty and both ends are -1.
        QTest::newRow("nothing after the last line") << 'f' << 8 << line << QString() << -1 << -1;
        QTest::newRow("word at") << 'a' << 12 << QAccessible::WordBoundary << QStringLiteral("drei")
                                 << 11 << 15;
        // The accented letter takes bytes 3 and 4, so its range ends at 5 although it is one
        // character.
        QTest::newRow("character of two bytes")
            << 'a' << 3 << QAccessible::CharBoundary << QStringLiteral("\u00E9") << 3 << 5;
        QTest::newRow("all") << 'a' << 4 << QAccessible::NoBoundary
                             << QStringLiteral("caf\u00E9\nzwei drei") << 0 << 15;
    }
    void accessibleTextUnits() {
        QFETCH(char, where);
        QFETCH(int, offset);
        QFETCH(QAccessible::TextBoundaryType, boundary);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        TForm4 w(m_dialogs);
        w.loadHandOff("caf\xC3\xA9\nzwei drei");
        QAccessibleTextInterface *face =
            QAccessible::queryAccessibleInterface(w.codeView())->textInterface();
        // Starts at a value no row expects, so a call that leaves the ends untouched cannot pass
        // for one that reports -1.
        int s = -2, e = -2;
        const QString got = where == 'a'   ? face->textAtOffset(offset, boundary, &s, &e)
                            : where == 'b' ? face->textBeforeOffset(offset, boundary, &s, &e)
                                           : face->textAfterOffset(offset, boundary, &s, &e);
        QCOMPARE(got, text);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
    }

    void historiesHoldAtMost1024Changes() {
        TForm4 w(m_dialogs);
        w.loadHandOff({});
        // Six changes more than the limit. The oldest six can then no longer be undone, which
        // leaves six letters after the undo loop.
        for (int i = 0; i < 1030; ++i)
            typeSomething(w);
        // More rounds than there are steps, so undoing with an empty history must be harmless. The
        // 1024 steps taken back can all be redone, which restores 1030 letters.
        for (int i = 0; i < 1100; ++i)
            w.undo();
        QCOMPARE(w.codeView()->bytes(), QByteArray(6, 'x'));
        for (int i = 0; i < 1100; ++i)
            w.redo();
        QCOMPARE(w.codeView()->bytes(), QByteArray(1030, 'x'));
    }

    void preview() {
        TForm4 w(m_dialogs);
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The page names this picture by a relative address, so it is found only if the preview
        // file is written to the same folder.
        QVERIFY(image.save(path("pic.png")));
        writeFile(path("lf.htm"), "<p>\n");
        m_dialogs.fileAnswers << path("lf.htm");
        w.openDocument(); // the style becomes LF
        w.loadHandOff("<html><body>\r\n<img src=\"pic.png\">\r\n</body></html>");
        QTimer::singleShot(0, &w, [&] {
            w.pages()->setCurrentIndex(1);
            // The file must be complete as soon as the tab change returns. Its breaks are LF, from
            // the file opened above, and the last line gets one too, although CR LF was handed
            // over.
            QCOMPARE(readFile(TForm4::previewFilePath()),
                     QByteArray("<html><body>\n<img src=\"pic.png\">\n</body></html>\n"));
            for (QPushButton *b : {w.headButton(), w.closingHeadButton(), w.bodyButton()})
                QVERIFY(!b->isEnabled());
            PagePreview *view = w.previewBrowser();
            QVERIFY(view);
            // Attached straight after the tab change, before the event loop runs again, because a
            // spy does not see signals sent before it existed.
            QSignalSpy loaded(view->page(), &BrowserPage::loadFinished);
            QVERIFY(loaded.wait(20000));
            QCOMPARE(view->page()->url(), QUrl::fromLocalFile(TForm4::previewFilePath()));
            QVERIFY(loaded.constFirst().constFirst().value<BrowserPage::LoadResult>().status ==
                    BrowserPage::LoadResult::Status::Succeeded);
            QJsonValue width;
            // The script's answer arrives later through the callback. Until then the value is null
            // and reads as 0, so the wait below goes on until the picture's width of 7 comes in.
            view->page()->runJavaScript(QStringLiteral("document.images[0].naturalWidth"), nullptr,
                                        [&width](const QJsonValue &v) { width = v; });
            QTRY_COMPARE_WITH_TIMEOUT(width.toInt(), 7, 10000);
            // The preview shows what the engine painted.
            QTRY_VERIFY_WITH_TIMEOUT(!view->lastFrame().isNull(), 10000);

            // The Go to commands still run from the menu; the preview stays in front.
            w.goToHead();
            // The page has no head tag, so this message is the proof that the command ran although
            // its button is disabled.
            QCOMPARE(m_dialogs.messages, QStringList{headMessage});
            QCOMPARE(w.pages()->currentIndex(), 1);

            w.pages()->setCurrentIndex(0);
            for (QPushButton *b : {w.headButton(), w.closingHeadButton(), w.bodyButton()})
                QVERIFY(b->isEnabled());
            // Adds a letter after the closing tag, to show that going back to the preview writes
            // the file again instead of showing the old one.
            typeSomething(w);
            w.pages()->setCurrentIndex(1);
            QVERIFY(readFile(TForm4::previewFilePath()).endsWith("</body></html>x\n"));
            // Lets handOff() return, so the checks after that call run now. The window is closed
            // with the preview in front, which is the state the second hand-over starts from.
            w.close();
        });
        w.handOff("<html><body>\r\n<img src=\"pic.png\">\r\n</body></html>");
        // The preview file lasts no longer than the window is shown: closing has to remove it.
        QVERIFY(!QFile::exists(TForm4::previewFilePath()));

        // Shown again: the Code View tab is active and the buttons are enabled.
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        w.handOff("x");
        // The window was last closed on the preview tab with the buttons disabled, so both must be
        // reset when it is shown again.
        QCOMPARE(w.pages()->currentIndex(), 0);
        QVERIFY(w.headButton()->isEnabled());
    }
};

// The application object has to exist before any widget is made. The return value is the number of
// failed tests, so 0 means success. The include at the end supplies the meta-object code for the
// test class, which is defined in this source file and not in a header.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestEditorWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorwindow.moc"
