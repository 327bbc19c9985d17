#include "common/filebytes.h"
#include "common/testservices.h"
#include "export/htmllogfile.h"
#include "export/paneactions.h"
#include "text/programfolder.h"
#include "text/textlines.h"
#include "ui/errorhandler.h"
#include "ui/textpane.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using Lines = QList<QByteArray>;

// The pane actions over a memo pane and a list pane in a shown window, as the main window hands
// them over: dialogs and desktop requests answered by recorders, a scratch program folder, and an
// internal editor that keeps what it is given.
class ExportTest final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDialogService> m_dialogs;
    std::unique_ptr<RecordingShellService> m_shell;
    FileDialogSettings m_htmlSave;
    FileDialogSettings m_textSave;
    Lines m_handedToEditor;
    std::unique_ptr<QWidget> m_window;
    TextPane *m_memo = nullptr;
    TextPane *m_list = nullptr;
    PaneActions *m_actions = nullptr;

    QString path(const char *name) const { return m_dir->filePath(QLatin1String(name)); }
    // Runs an action as its button does: a failure ends at the error handler.
    template <typename F> void click(F &&f) { ErrorHandler::run(std::forward<F>(f)); }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        ProgramFolder::setOverride(m_dir->path());
        m_dialogs = std::make_unique<RecordingDialogService>();
        m_shell = std::make_unique<RecordingShellService>();
        m_htmlSave = FileDialogSettings::htmlSave();
        m_textSave = FileDialogSettings::textSave();
        m_handedToEditor.clear();

        m_window = std::make_unique<QWidget>();
        auto *box = new QVBoxLayout(m_window.get());
        m_memo = new TextPane(TextPane::Kind::Memo, m_window.get());
        m_list = new TextPane(TextPane::Kind::List, m_window.get());
        box->addWidget(m_memo);
        box->addWidget(m_list);
        PaneContext context;
        context.dialogs = m_dialogs.get();
        context.shell = m_shell.get();
        context.window = m_window.get();
        context.htmlSaveDialog = &m_htmlSave;
        context.textSaveDialog = &m_textSave;
        context.openInEditor = [this](const QByteArray &text) {
            m_handedToEditor.append(text);
        };
        m_actions = new PaneActions(context, m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        m_window.reset();
        m_shell.reset();
        m_dialogs.reset();
        ProgramFolder::setOverride(QString());
        m_dir.reset();
    }

    void htmlPlusLog_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<Lines>("log");
        QTest::addColumn<QByteArray>("file");
        const QByteArray head("HTML Page Code:\r\n---------------\r\n");
        const QByteArray logHead("HTTP Log:\r\n---------------\r\n");
        QTest::newRow("no final break") << QByteArray("A\nB") << Lines{"L1", "L2"}
                                        << head + "A\r\nB\r\n" + logHead + "L1\r\nL2\r\n";
        QTest::newRow("final CR LF") << QByteArray("A\nB\r\n") << Lines{"L1", "L2"}
                                     << head + "A\r\nB\r\n" + logHead + "L1\r\nL2\r\n";
        QTest::newRow("empty line kept") << QByteArray("A\r\n\r\nB") << Lines{"L"}
                                         << head + "A\r\n\r\nB\r\n" + logHead + "L\r\n";
        QTest::newRow("lone CR") << QByteArray("A\rB\r") << Lines{"L"}
                                 << head + "A\r\nB\r\n" + logHead + "L\r\n";
        QTest::newRow("empty document") << QByteArray() << Lines{"L"} << head + logHead + "L\r\n";
        QTest::newRow("empty log") << QByteArray("A") << Lines{} << head + "A\r\n" + logHead;
        QTest::newRow("log line with a break of its own")
            << QByteArray("A") << Lines{"x\ny", ""} << head + "A\r\n" + logHead + "x\r\ny\r\n\r\n";
    }

    void htmlPlusLog() {
        QFETCH(QByteArray, document);
        QFETCH(Lines, log);
        QFETCH(QByteArray, file);
        QCOMPARE(TextLines::lineForm(HtmlLogFile::assemble(document, log)), file);

        // The same bytes through the pane action.
        m_memo->setBytes(document);
        m_list->setListLines(log);
        m_dialogs->fileAnswers.enqueue(path("both.txt"));
        click([this] { m_actions->saveHtmlPlusLog(m_memo, m_list); });
        QCOMPARE(readFile(path("both.txt")), file);
        QCOMPARE(m_dialogs->fileDialogs.constLast().defaultSuffix, QStringLiteral("txt"));
    }

    // Save, Default Editor and Copy on memo and list panes: the two file forms, byte for byte.
    void paneForms_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QByteArray>("memoText");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("list a b c")
            << true << QByteArray() << Lines{"a", "b", "c"} << QByteArray("a\r\nb\r\nc\r\n")
            << QStringLiteral("a\r\nb\r\nc");
        QTest::newRow("list line with its own break")
            << true << QByteArray() << Lines{"a\nb", "c"} << QByteArray("a\nb\r\nc\r\n")
            << QStringLiteral("a\nb\r\nc");
        QTest::newRow("memo LF only") << false << QByteArray("a\nb\n") << Lines{}
                                      << QByteArray("a\nb\n") << QStringLiteral("a\nb\n");
        QTest::newRow("memo mixed, NUL and invalid UTF-8")
            << false << QByteArray("a\r\nb\rc\n\0\xff", 9) << Lines{}
            << QByteArray("a\r\nb\rc\n\0\xff", 9) << QString();
    }

    void paneForms() {
        QFETCH(bool, list);
        QFETCH(QByteArray, memoText);
        QFETCH(Lines, lines);
        QFETCH(QByteArray, file);
        QFETCH(QString, clipboard);
        TextPane *pane = list ? m_list : m_memo;
        if (list)
            pane->setListLines(lines);
        else
            pane->setBytes(memoText);
        // A margin mark, set before the text reaches the view, changes none of the forms below.
        const int mark = pane->defineMark(QsciScintilla::Circle, Qt::green);
        pane->setLineMark(0, mark, QStringLiteral("checked <ok>"));
        pane->flush();
        QCOMPARE(pane->markersAtLine(0), 1u << mark);
        QCOMPARE(pane->lineMarkToolTip(0), QStringLiteral("checked <ok>"));

        m_dialogs->fileAnswers.enqueue(path("saved.htm"));
        click([&] { m_actions->save(pane); });
        QCOMPARE(readFile(path("saved.htm")), file);
        QCOMPARE(m_dialogs->fileDialogs.constLast().defaultSuffix, QStringLiteral("htm"));

        click([&] { m_actions->defaultEditor(pane); });
        QCOMPARE(readFile(path("tmp.htm")), file);
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests.constFirst().verb, QStringLiteral("edit"));
        QCOMPARE(m_shell->requests.constFirst().target,
                 ProgramFolder::filePath(QStringLiteral("tmp.htm")));

        click([&] { m_actions->copy(pane); });
        if (!clipboard.isNull())
            QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QVERIFY(pane->hasSelectedText());
    }

    // The internal editor is handed the file form, so that it opens what Save would write.
    void internalEditorGetsTheFileForm_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QByteArray>("handed");
        QTest::newRow("memo with mixed breaks") << false << QByteArray("a\nb\r\n\rc");
        QTest::newRow("list") << true << QByteArray("a\r\nb\r\n\r\nc\r\n");
    }

    void internalEditorGetsTheFileForm() {
        QFETCH(bool, list);
        QFETCH(QByteArray, handed);
        TextPane *pane = list ? m_list : m_memo;
        if (list)
            pane->setListLines({"a", "b", "", "c"});
        else
            pane->setBytes("a\nb\r\n\rc");
        click([&] { m_actions->internalEditor(pane); });
        QCOMPARE(m_handedToEditor, Lines{handed});
    }

    // Copy offers the exact bytes as text/plain and the text decoded by the document's set.
    void clipboardBytesAndText_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("memoText");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin-1 memo, undeclared")
            << false << QByteArray() << QByteArray("caf\xE9") << Lines{} << QByteArray("caf\xE9")
            << QStringLiteral("caf\u00E9");
        QTest::newRow("Windows-1252 header")
            << false << QByteArray("text/html; charset=windows-1252") << QByteArray("\x93q\x94")
            << Lines{} << QByteArray("\x93q\x94") << QStringLiteral("\u201Cq\u201D");
        QTest::newRow("Latin-1 META over UTF-8-like bytes")
            << false << QByteArray("text/html") << QByteArray("<meta charset=latin1>\xC3\xA9")
            << Lines{} << QByteArray("<meta charset=latin1>\xC3\xA9")
            << QStringLiteral("<meta charset=latin1>\u00C3\u00A9");
        QTest::newRow("UTF-8 memo") << false << QByteArray() << QByteArray("caf\xC3\xA9") << Lines{}
                                    << QByteArray("caf\xC3\xA9") << QStringLiteral("caf\u00E9");
        QTest::newRow("Latin-1 list")
            << true << QByteArray() << QByteArray() << Lines{"caf\xE9", "b"}
            << QByteArray("caf\xE9\r\nb") << QStringLiteral("caf\u00E9\r\nb");
    }
    void clipboardBytesAndText() {
        QFETCH(bool, list);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, memoText);
        QFETCH(Lines, lines);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TextPane *pane = list ? m_list : m_memo;
        if (list) {
            pane->setListLines(lines);
        } else {
            pane->setBytes(memoText);
            pane->setContentType(contentType);
        }
        click([&] { m_actions->copy(pane); });
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QCOMPARE(data->data(QStringLiteral("text/plain")), bytes);
        QCOMPARE(data->text(), text);
        QVERIFY(!data->text().contains(QChar::ReplacementCharacter));
    }

    // The raw document's Copy: the selected bytes, decoded in the set of the whole document.
    void copySelection_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 character") << QByteArray("a\xC3\xA9z") << 1 << 3
                                         << QByteArray("\xC3\xA9") << QStringLiteral("\u00E9");
        QTest::newRow("UTF-8-like bytes in a Latin-1 document")
            << QByteArray("caf\xC3\xA9 \xE9") << 3 << 5 << QByteArray("\xC3\xA9")
            << QStringLiteral("\u00C3\u00A9");
        QTest::newRow("after a NUL") << QByteArray("a\0b\xE9", 4) << 2 << 4 << QByteArray("b\xE9")
                                     << QStringLiteral("b\u00E9");
        QTest::newRow("nothing selected")
            << QByteArray("abc") << 1 << 1 << QByteArray("kept") << QStringLiteral("kept");
    }

    void copySelection() {
        QFETCH(QByteArray, document);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        m_memo->setBytes(document);
        m_memo->flush();
        m_memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end);
        click([this] { m_actions->copySelection(m_memo); });
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QCOMPARE(data->data(QStringLiteral("text/plain")), bytes);
        QCOMPARE(data->text(), text);
    }

    void emptyPane() {
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        TextPane *pane = m_list;
        m_dialogs->fileAnswers.enqueue(path("empty.htm"));
        click([&] { m_actions->save(pane); });
        QCOMPARE(readFile(path("empty.htm")), QByteArray());
        click([&] { m_actions->defaultEditor(pane); });
        QCOMPARE(readFile(path("tmp.htm")), QByteArray());
        QCOMPARE(m_shell->requests.size(), 1);
        click([&] { m_actions->copy(pane); });
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        // Cancelling the dialog writes nothing and says nothing.
        click([&] { m_actions->save(pane); });
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void failedWritesAreReported() {
        m_memo->setBytes("x");
        m_dialogs->fileAnswers.enqueue(path("no/such/folder/x.htm"));
        click([this] { m_actions->save(m_memo); });
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY(m_dialogs->errors.constFirst().contains(QStringLiteral("x.htm")));

        // "tmp.htm" that cannot be written: reported, and the editor is not started.
        ProgramFolder::setOverride(path("gone"));
        click([this] { m_actions->defaultEditor(m_memo); });
        QCOMPARE(m_dialogs->errors.size(), 2);
        QVERIFY(m_dialogs->errors.constLast().contains(QStringLiteral("tmp.htm")));
        QVERIFY(m_shell->requests.isEmpty());
    }
};

QTEST_MAIN(ExportTest)
#include "tst_export.moc"
