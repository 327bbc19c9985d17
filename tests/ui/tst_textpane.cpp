#include "ui/textpane.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

#include <memory>

using Lines = QList<QByteArray>;
using Kind = TextPane::Kind;

namespace {

// The view's whole buffer: a memo's view must hold the model's bytes one for one.
QByteArray viewBytes(TextPane &pane) {
    return pane.QsciScintilla::bytes(0, int(pane.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)))
        .chopped(1); // QScintilla's range ends with a NUL of its own
}

// Gives a pane its text: a memo the pieces one after another, a list the lines; all at once, or
// appended one by one.
void fill(TextPane &pane, const Lines &input, bool appended) {
    const bool list = pane.kind() == Kind::List;
    if (!appended) {
        if (list)
            pane.setListLines(input);
        else
            pane.setBytes(input.join());
        return;
    }
    for (const QByteArray &piece : input) {
        if (list)
            pane.appendLine(piece);
        else
            pane.appendBytes(piece);
    }
}

// The margins shown at all, whatever their numbers.
int shownMargins(const TextPane &pane) {
    int shown = 0;
    for (int margin = 0; margin <= 4; ++margin)
        shown += pane.marginWidth(margin) > 0 ? 1 : 0;
    return shown;
}

// Each view line's markers, from the first line to the last.
QList<unsigned> viewMarkers(const TextPane &pane) {
    QList<unsigned> markers;
    for (int line = 0; line < pane.lines(); ++line)
        markers.append(pane.markersAtLine(line));
    return markers;
}

} // namespace

// A result pane on its own: the file forms it gives of its text, and the marks in its margin.
class TextPaneTest final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TextPane> m_pane;

    void makePane(Kind kind) {
        m_pane = std::make_unique<TextPane>(kind);
        m_pane->resize(400, 300);
        m_pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    }

private Q_SLOTS:
    void cleanup() {
        QToolTip::hideText();
        m_pane.reset();
    }

    // What Save writes (paneText) and what Copy takes (copyText), set at once or appended piece
    // by piece; the view shows it all without changing a byte of the model.
    void fileForms_data() {
        QTest::addColumn<bool>("list");
        // Memo: pieces of its text. List: its lines.
        QTest::addColumn<Lines>("input");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("paneText");
        QTest::addColumn<QByteArray>("copyText");
        QTest::addColumn<bool>("holdsText");
        const QByteArray mixed("a\rb\nc\r\n\0\xff\xe9z", 11);
        QTest::newRow("empty memo")
            << false << Lines{} << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::newRow("memo: lone CR, lone LF, CR LF, NUL, 8-bit")
            << false << Lines{"a\rb\nc\r", QByteArray("\n\0", 2), "\xff\xe9z"} << QByteArray()
            << mixed << mixed << true;
        QTest::newRow("memo with no final break")
            << false << Lines{"a\r\nb"} << QByteArray() << QByteArray("a\r\nb")
            << QByteArray("a\r\nb") << true;
        QTest::newRow("memo in a declared 8-bit set")
            << false << Lines{"\x93q\x94\r\n", "\x80"}
            << QByteArray("text/html; charset=windows-1252") << QByteArray("\x93q\x94\r\n\x80")
            << QByteArray("\x93q\x94\r\n\x80") << true;
        QTest::newRow("empty list")
            << true << Lines{} << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::newRow("list of one empty line")
            << true << Lines{""} << QByteArray() << QByteArray("\r\n") << QByteArray() << true;
        QTest::newRow("list a b") << true << Lines{"a", "b"} << QByteArray()
                                  << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb") << true;
        QTest::newRow("list lines with breaks of their own")
            << true << Lines{"a\rb", "c\nd", "e\r\n", ""} << QByteArray()
            << QByteArray("a\rb\r\nc\nd\r\ne\r\n\r\n\r\n")
            << QByteArray("a\rb\r\nc\nd\r\ne\r\n\r\n") << true;
        QTest::newRow("list with NUL and 8-bit bytes")
            << true << Lines{QByteArray("\0x", 2), "\xff\xe9"} << QByteArray()
            << QByteArray("\0x\r\n\xff\xe9\r\n", 8) << QByteArray("\0x\r\n\xff\xe9", 6) << true;
    }

    void fileForms() {
        QFETCH(bool, list);
        QFETCH(Lines, input);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, paneText);
        QFETCH(QByteArray, copyText);
        QFETCH(bool, holdsText);
        makePane(list ? Kind::List : Kind::Memo);
        TextPane &pane = *m_pane;
        for (const bool appended : {false, true}) {
            const QByteArray way = appended ? "appended" : "set";
            pane.clearPane();
            fill(pane, input, appended);
            pane.setContentType(contentType);
            for (const bool flushed : {false, true}) {
                if (flushed)
                    pane.flush();
                // Appended to both sides, so that a failure names its round.
                const QByteArray state = way + (flushed ? " and shown" : "");
                QCOMPARE(pane.paneText() + state, paneText + state);
                QCOMPARE(pane.copyText() + state, copyText + state);
                QCOMPARE(pane.holdsText(), holdsText);
                if (list)
                    QCOMPARE(pane.listLines(), input);
                else
                    QCOMPARE(pane.bytes() + state, input.join() + state);
            }
            // One view line a list line, also where a line holds a break of its own.
            if (list)
                QCOMPARE(pane.lines(), std::max(1, int(input.size())));
            else
                QCOMPARE(viewBytes(pane) + way, paneText + way);
        }
        pane.clearPane();
        QCOMPARE(pane.paneText(), QByteArray());
        QCOMPARE(pane.contentType(), QByteArray());
        QVERIFY(!pane.holdsText());
    }

    // A mark stays on its line as more text arrives: also on a line the view has not shown yet,
    // and on the last line where an append begins.
    void marksStayOnTheirLine_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<Lines>("before");
        QTest::addColumn<Lines>("after");
        QTest::addColumn<int>("line");
        QTest::newRow("memo, empty last line") << false << Lines{"a\n"} << Lines{"b\nc"} << 1;
        QTest::newRow("memo, last line with text") << false << Lines{"a\nb"} << Lines{"c\nd"} << 1;
        QTest::newRow("memo, line not shown yet") << false << Lines{"a"} << Lines{"\nb\nc"} << 2;
        QTest::newRow("memo, first line") << false << Lines{""} << Lines{"a\n", "b"} << 0;
        QTest::newRow("list, last line") << true << Lines{"a", "b"} << Lines{"c"} << 1;
        QTest::newRow("list, line not shown yet") << true << Lines{"a"} << Lines{"b", "c"} << 2;
        QTest::newRow("list, empty last line") << true << Lines{""} << Lines{"", "x"} << 0;
    }

    void marksStayOnTheirLine() {
        QFETCH(bool, list);
        QFETCH(Lines, before);
        QFETCH(Lines, after);
        QFETCH(int, line);
        makePane(list ? Kind::List : Kind::Memo);
        TextPane &pane = *m_pane;
        const int kind = pane.defineMark(QsciScintilla::Circle, Qt::red);
        QVERIFY(kind >= 0);
        fill(pane, before, true);
        pane.flush();
        pane.setLineMark(line, kind, QStringLiteral("here"));
        fill(pane, after, true);
        pane.flush();

        QList<unsigned> expected(pane.lines(), 0u);
        QVERIFY(line < expected.size());
        expected[line] = 1u << kind;
        QCOMPARE(viewMarkers(pane), expected);
        QCOMPARE(pane.lineMarks(line), QList<int>{kind});
        QCOMPARE(pane.lineMarkToolTip(line), QStringLiteral("here"));
    }

    // A line background set before its line is in the view reaches it once it is: lines set and
    // not shown yet, lines appended later, and a list large enough to be built aside.
    void backgroundsReachLinesShownLater_data() {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<Lines>("appended");
        QTest::addColumn<int>("line");
        QTest::newRow("set, not shown") << Lines{"a", "b", "c"} << Lines{} << 2;
        QTest::newRow("appended later") << Lines{"a"} << Lines{"b", "c"} << 2;
        Lines many;
        for (int i = 0; i < 150000; ++i)
            many.append("line " + QByteArray::number(i));
        QTest::newRow("built aside") << many << Lines{} << 123456;
    }

    void backgroundsReachLinesShownLater() {
        QFETCH(Lines, lines);
        QFETCH(Lines, appended);
        QFETCH(int, line);
        makePane(Kind::List);
        TextPane &pane = *m_pane;
        const int kind = pane.defineLineBackground(Qt::green);
        QVERIFY(kind >= 0);
        pane.setListLines(lines);
        pane.setLineBackground(line, kind);
        for (const QByteArray &l : appended)
            pane.appendLine(l);
        pane.flush();
        QCOMPARE(pane.lines(), int(lines.size() + appended.size()));
        for (int at : {0, line - 1, line, line + 1}) {
            if (at < pane.lines())
                QCOMPARE(pane.markersAtLine(at), at == line ? 1u << kind : 0u);
        }
    }

    // Several features mark one line, each in its own column; clearing one feature's kinds leaves
    // the others, and a column shows only while it holds a mark.
    void marksOfSeveralKinds() {
        makePane(Kind::List);
        TextPane &pane = *m_pane;
        pane.setListLines({"a", "b", "c"});
        pane.flush();
        QCOMPARE(shownMargins(pane), 0);
        const int checked = pane.defineMark(QsciScintilla::Circle, Qt::green, 0);
        const int broken = pane.defineMark(QsciScintilla::Rectangle, Qt::red, 0);
        const int script = pane.defineMark(QsciScintilla::RightTriangle, Qt::blue, 1);
        QCOMPARE(shownMargins(pane), 0);

        pane.setLineMark(0, script, QStringLiteral("script only"));
        pane.setLineMark(0, checked, QStringLiteral("checked <ok>"));
        pane.setLineMark(2, broken, QStringLiteral("broken & gone"));
        pane.setLineMark(2, checked, QStringLiteral("checked"));
        QCOMPARE(shownMargins(pane), 2);
        QCOMPARE(pane.lineMarks(0), (QList<int>{checked, script}));
        QCOMPARE(pane.lineMarks(1), QList<int>{});
        QCOMPARE(pane.lineMarkToolTip(1), QString());
        // One tooltip line a mark, by kind.
        QCOMPARE(pane.lineMarkToolTip(2), QStringLiteral("checked\nbroken & gone"));
        QCOMPARE(viewMarkers(pane), (QList<unsigned>{(1u << checked) | (1u << script), 0u,
                                                     (1u << checked) | (1u << broken)}));
        // Setting a mark again replaces its tooltip.
        pane.setLineMark(2, checked, QStringLiteral("checked again"));
        QCOMPARE(pane.lineMarkToolTip(2), QStringLiteral("checked again\nbroken & gone"));

        pane.clearLineMark(0, script);
        QCOMPARE(shownMargins(pane), 1);
        QCOMPARE(pane.lineMarks(0), QList<int>{checked});
        pane.clearMarks({checked});
        QCOMPARE(viewMarkers(pane), (QList<unsigned>{0u, 0u, 1u << broken}));
        QCOMPARE(pane.lineMarks(0), QList<int>{});
        QCOMPARE(pane.lineMarkToolTip(2), QStringLiteral("broken & gone"));
        QCOMPARE(shownMargins(pane), 1);
        pane.clearMarks({broken, script});
        QCOMPARE(viewMarkers(pane), (QList<unsigned>{0u, 0u, 0u}));
        QCOMPARE(shownMargins(pane), 0);
        QCOMPARE(pane.paneText(), QByteArray("a\r\nb\r\nc\r\n"));
    }

    // What the margin shows of the caret line reaches the keyboard and a screen reader: the
    // caret line's marks follow the caret and every change of marks, and are the pane's
    // accessible description.
    void caretLineMarksFollowTheCaret() {
        makePane(Kind::List);
        TextPane &pane = *m_pane;
        pane.setListLines({"a", "b", "c"});
        pane.flush();
        const int checked = pane.defineMark(QsciScintilla::Circle, Qt::green, 0);
        const int broken = pane.defineMark(QsciScintilla::Rectangle, Qt::red, 1);
        QSignalSpy changes(&pane, &TextPane::caretLineMarksChanged);
        const auto caretMarks = [&pane] {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&pane);
            const QString described = face ? face->text(QAccessible::Description) : QString();
            return described == pane.caretLineMarks() ? described
                                                      : QStringLiteral("differs: ") + described;
        };

        // One focusable text control, with no nameless children (the viewport and the scroll
        // bars' frames) that a screen reader would announce as fillers.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&pane);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QCOMPARE(face->childCount(), 0);

        pane.setLineMark(2, broken, QStringLiteral("404 Not Found"));
        QCOMPARE(caretMarks(), QString()); // the caret is on line 0
        QCOMPARE(changes.size(), 1);       // the pane's first mark
        pane.setCursorPosition(2, 0);      // reported as the view paints
        QTRY_COMPARE(caretMarks(), QStringLiteral("404 Not Found"));
        pane.setLineMark(2, checked, QStringLiteral("checked"));
        QCOMPARE(caretMarks(), QStringLiteral("checked\n404 Not Found"));
        pane.setLineMark(0, checked, QStringLiteral("elsewhere"));
        pane.selectLine(0);
        QCOMPARE(caretMarks(), QStringLiteral("elsewhere"));
        pane.clearMarks({checked});
        QCOMPARE(caretMarks(), QString());
        QVERIFY(pane.hasMarks());
        pane.setListLines({"x"});
        QVERIFY(!pane.hasMarks());
        QCOMPARE(changes.constLast().constFirst().toString(), QString());
    }

    // New text, set or cleared, starts without marks.
    void newTextDropsEveryMark_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("how"); // 0 new text set, 1 cleared
        QTest::newRow("memo, new text") << false << 0;
        QTest::newRow("memo, cleared") << false << 1;
        QTest::newRow("list, new lines") << true << 0;
        QTest::newRow("list, cleared") << true << 1;
    }

    void newTextDropsEveryMark() {
        QFETCH(bool, list);
        QFETCH(int, how);
        makePane(list ? Kind::List : Kind::Memo);
        TextPane &pane = *m_pane;
        if (list)
            pane.setListLines({"a", "b"});
        else
            pane.setBytes("a\nb");
        pane.flush();
        const int kind = pane.defineMark(QsciScintilla::Circle, Qt::red, 2);
        pane.setLineMark(0, kind, QStringLiteral("first"));
        pane.setLineMark(1, kind, QStringLiteral("second"));
        QCOMPARE(shownMargins(pane), 1);

        if (how == 1)
            pane.clearPane();
        else if (list)
            pane.setListLines({"a", "b"});
        else
            pane.setBytes("a\nb");
        pane.flush();
        for (int line : {0, 1}) {
            QCOMPARE(pane.lineMarks(line), QList<int>{});
            QCOMPARE(pane.lineMarkToolTip(line), QString());
            QCOMPARE(pane.markersAtLine(line), 0u);
        }
        QCOMPARE(shownMargins(pane), 0);
        // The kind stays defined.
        pane.setLineMark(0, kind, QStringLiteral("again"));
        QCOMPARE(pane.lineMarks(0), QList<int>{kind});
    }

    // A text longer than one flush piece, given to an empty view, goes to a document built off
    // the window's thread, which the view takes whole: with the bytes, the character set, the
    // marks and the settings of a text handed over in pieces (read-only, LF, nothing to undo, the
    // caret at the start), and with what arrives meanwhile appended after it. A list's lines are
    // shown as when appended, a break of their own as a mark.
    void largeTextIsBuiltAside_data() {
        QTest::addColumn<bool>("list");
        // Memo: the pieces of its text. List: its lines.
        QTest::addColumn<Lines>("input");
        QTest::addColumn<QByteArray>("later");
        QTest::addColumn<bool>("waited");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("aside");
        Lines utf8;
        qsizetype size = 0;
        while (size <= 3 * 1024 * 1024) {
            utf8 += "<p>caf\xc3\xa9 \xf0\x9f\x98\x80 line " + QByteArray::number(size) + "</p>\r\n";
            size += utf8.constLast().size();
        }
        Lines cp1252 = utf8;
        cp1252[3][4] = '\x93';
        Lines listed = utf8;
        for (QByteArray &line : listed)
            line.chop(2);
        listed[6] = "a\rb\nc";
        Lines onePiece;
        for (size = 0; size + utf8.at(onePiece.size()).size() <= 1024 * 1024;)
            size += (onePiece += utf8.at(onePiece.size())).constLast().size();
        const int utf8Page = QsciScintillaBase::SC_CP_UTF8;
        QTest::newRow("UTF-8, shown by the timer")
            << false << utf8 << QByteArray() << false << utf8Page << true;
        QTest::newRow("UTF-8, more appended meanwhile")
            << false << utf8 << QByteArray("tail\n") << false << utf8Page << true;
        QTest::newRow("8-bit, shown by flush()")
            << false << cp1252 << QByteArray() << true << 0 << true;
        QTest::newRow("one piece goes as before")
            << false << onePiece << QByteArray() << false << utf8Page << false;
        QTest::newRow("list, more appended meanwhile")
            << true << listed << QByteArray("tail") << false << utf8Page << true;
        QTest::newRow("list, shown by flush()")
            << true << listed << QByteArray() << true << utf8Page << true;
    }

    void largeTextIsBuiltAside() {
        QFETCH(bool, list);
        QFETCH(Lines, input);
        QFETCH(QByteArray, later);
        QFETCH(bool, waited);
        QFETCH(int, codePage);
        QFETCH(bool, aside);
        makePane(list ? Kind::List : Kind::Memo);
        TextPane &pane = *m_pane;
        const int kind = pane.defineMark(QsciScintilla::Circle, Qt::green);
        // An earlier text, so that the taken document replaces one with lines and marks.
        fill(pane, {"old", "old", "old", "old"}, false);
        pane.flush();
        pane.setLineMark(2, kind, QStringLiteral("old"));
        fill(pane, input, false);
        pane.setLineMark(5, kind, QStringLiteral("set before"));
        // The pieces go into the view's own document; a document built aside replaces it.
        const long before = pane.SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
        if (waited)
            pane.flush();
        else
            QTRY_VERIFY(pane.lines() > 1 && !pane.isFilling());
        if (!later.isEmpty())
            fill(pane, {later}, true);
        pane.setLineMark(7, kind, QStringLiteral("set after"));
        pane.flush();
        QCOMPARE(pane.SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER) != before, aside);
        QVERIFY(!pane.isFilling());
        QByteArray shown = input.join();
        if (list) {
            Lines all = input;
            if (!later.isEmpty())
                all += later;
            QCOMPARE(pane.listLines(), all);
            shown = all.join('\n').replace('\r', "\xE2\x90\x8D");
            shown.replace(shown.indexOf("b\nc"), 3,
                          "b\xE2\x90\x8A"
                          "c");
        } else {
            QCOMPARE(pane.bytes(), shown + later);
            shown += later;
        }
        QVERIFY(viewBytes(pane) == shown);
        QCOMPARE(int(pane.SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE)), codePage);
        QCOMPARE(pane.isReadOnly(), true);
        QCOMPARE(pane.eolMode(), QsciScintilla::EolUnix);
        QCOMPARE(pane.isUndoAvailable(), false);
        QCOMPARE(pane.SendScintilla(QsciScintillaBase::SCI_GETUNDOCOLLECTION), 0L);
        QCOMPARE(pane.selectionLength(), qsizetype(0));
        QCOMPARE(pane.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0L);
        QList<unsigned> marked = viewMarkers(pane).mid(0, 9);
        QCOMPARE(marked, (QList<unsigned>{0, 0, 0, 0, 0, 1u << kind, 0, 1u << kind, 0}));
        if (codePage == 0) {
            // The 8-bit set's names for the bytes with no character in it.
            char named[8] = {};
            pane.SendScintilla(QsciScintillaBase::SCI_GETREPRESENTATION, "\x81", named);
            QCOMPARE(QByteArray(named), QByteArray("x81"));
        }
        // New text while a document is being built: the one being built is dropped.
        fill(pane, input, false);
        QTRY_VERIFY(pane.isFilling() || pane.lines() > 1);
        fill(pane, {"new"}, false);
        pane.flush();
        QCOMPARE(viewBytes(pane), QByteArray("new"));
        QTRY_VERIFY(!pane.isFilling());
        QCOMPARE(viewBytes(pane), QByteArray("new"));
    }

    // Hovering the margin shows a line's tooltips as written, markup and all; beside the margin,
    // or on a line without marks, no mark tooltip shows.
    void markToolTipShowsTheTextAsWritten() {
        makePane(Kind::List);
        TextPane &pane = *m_pane;
        pane.setListLines({"a", "b"});
        pane.flush();
        const int first = pane.defineMark(QsciScintilla::Circle, Qt::green);
        const int second = pane.defineMark(QsciScintilla::Rectangle, Qt::red);
        pane.setLineMark(1, first, QStringLiteral("<a href=\"x\">x</a>"));
        pane.setLineMark(1, second, QStringLiteral("R&D  twice"));
        const int height = int(pane.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L));
        QVERIFY(height > 0);
        auto hover = [&pane](const QPoint &at) {
            QHelpEvent event(QEvent::ToolTip, at, pane.viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(pane.viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(hover(QPoint(2, height / 2)), QString());
        QCOMPARE(hover(QPoint(pane.viewport()->width() / 2, height + height / 2)), QString());
        QCOMPARE(hover(QPoint(2, height + height / 2)),
                 QStringLiteral("<p style='white-space:pre'>&lt;a href=&quot;x&quot;&gt;x&lt;/a&gt;"
                                "<br>R&amp;D  twice</p>"));
    }
};

QTEST_MAIN(TextPaneTest)
#include "tst_textpane.moc"
