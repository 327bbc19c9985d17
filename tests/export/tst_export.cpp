#include "app/mainwindow.h"
#include "app/vantorelapplication.h"
#include "common/formfixture.h"
#include "editor/editorwindow.h"
#include "export/htmllogfile.h"
#include "export/paneactions.h"
#include "text/programfolder.h"
#include "text/textlines.h"
#include "ui/errorhandler.h"
#include "ui/textpane.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Lines = QList<QByteArray>;

namespace {

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class ExportTest final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FormFixture> m_f;

    QString path(const char *name) const { return m_f->dir.filePath(QLatin1String(name)); }
    PaneActions *actions() const { return m_f->form->paneActions(); }
    // Runs an action as its button does: a failure ends at the error handler.
    template <typename F> void click(F &&f) { ErrorHandler::run(std::forward<F>(f)); }

private Q_SLOTS:
    void init() {
        m_f = std::make_unique<FormFixture>();
        QVERIFY(m_f->exposed());
    }
    void cleanup() { m_f.reset(); }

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

        // The same bytes through the File menu entry.
        m_f->form->ui().rawDocument->setBytes(document);
        m_f->form->ui().httpLog->setListLines(log);
        m_f->dialogs.fileAnswers.enqueue(path("both.txt"));
        click([this] {
            actions()->saveHtmlPlusLog(m_f->form->ui().rawDocument, m_f->form->ui().httpLog);
        });
        QCOMPARE(readFile(path("both.txt")), file);
        QCOMPARE(m_f->dialogs.fileDialogs.constLast().defaultSuffix, QStringLiteral("txt"));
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
        TextPane *pane = list ? m_f->form->ui().hyperlinks : m_f->form->ui().rawDocument;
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

        m_f->dialogs.fileAnswers.enqueue(path("saved.htm"));
        click([&] { actions()->save(pane); });
        QCOMPARE(readFile(path("saved.htm")), file);
        QCOMPARE(m_f->dialogs.fileDialogs.constLast().defaultSuffix, QStringLiteral("htm"));

        click([&] { actions()->defaultEditor(pane); });
        QCOMPARE(readFile(path("tmp.htm")), file);
        QCOMPARE(m_f->shell.requests.size(), 1);
        QCOMPARE(m_f->shell.requests.constFirst().verb, QStringLiteral("edit"));
        QCOMPARE(m_f->shell.requests.constFirst().target,
                 ProgramFolder::filePath(QStringLiteral("tmp.htm")));

        click([&] { actions()->copy(pane); });
        if (!clipboard.isNull())
            QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QVERIFY(pane->hasSelectedText());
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
        TextPane *pane = list ? m_f->form->ui().hyperlinks : m_f->form->ui().rawDocument;
        if (list) {
            pane->setListLines(lines);
        } else {
            pane->setBytes(memoText);
            pane->setContentType(contentType);
        }
        click([&] { actions()->copy(pane); });
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QCOMPARE(data->data(QStringLiteral("text/plain")), bytes);
        QCOMPARE(data->text(), text);
        QVERIFY(!data->text().contains(QChar::ReplacementCharacter));
    }

    void emptyPane() {
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        TextPane *pane = m_f->form->ui().images;
        m_f->dialogs.fileAnswers.enqueue(path("empty.htm"));
        click([&] { actions()->save(pane); });
        QCOMPARE(readFile(path("empty.htm")), QByteArray());
        click([&] { actions()->defaultEditor(pane); });
        QCOMPARE(readFile(path("tmp.htm")), QByteArray());
        QCOMPARE(m_f->shell.requests.size(), 1);
        click([&] { actions()->copy(pane); });
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        // Cancelling the dialog writes nothing and says nothing.
        click([&] { actions()->save(pane); });
        QVERIFY(m_f->dialogs.errors.isEmpty());
    }

    void internalEditorGetsThePaneText_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<Lines>("editorLines");
        QTest::newRow("memo with mixed breaks") << false << Lines{"a", "b", "", "c"};
        QTest::newRow("list") << true << Lines{"a", "b", "", "c"};
    }

    void internalEditorGetsThePaneText() {
        QFETCH(bool, list);
        QFETCH(Lines, editorLines);
        TForm4 editor(m_f->dialogs);
        m_f->form->setEditorWindow(&editor);
        TextPane *pane = list ? m_f->form->ui().linkedFiles : m_f->form->ui().parsedBody;
        if (list)
            pane->setListLines({"a", "b", "", "c"});
        else
            pane->setBytes("a\nb\r\n\rc");
        // The editor is modal: the action returns once it has been closed.
        QTimer::singleShot(0, &editor, [&editor] { editor.close(); });
        click([&] { actions()->internalEditor(pane); });
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.documentLines(), editorLines);
        m_f->form->setEditorWindow(nullptr);
    }

    void failedWritesAreReported() {
        m_f->form->ui().rawDocument->setBytes("x");
        m_f->dialogs.fileAnswers.enqueue(path("no/such/folder/x.htm"));
        click([this] { actions()->save(m_f->form->ui().rawDocument); });
        QCOMPARE(m_f->dialogs.errors.size(), 1);
        QVERIFY(m_f->dialogs.errors.constFirst().contains(QStringLiteral("x.htm")));

        // "tmp.htm" that cannot be written: reported, and the editor is not started.
        ProgramFolder::setOverride(path("gone"));
        click([this] { actions()->defaultEditor(m_f->form->ui().rawDocument); });
        QCOMPARE(m_f->dialogs.errors.size(), 2);
        QVERIFY(m_f->dialogs.errors.constLast().contains(QStringLiteral("tmp.htm")));
        QVERIFY(m_f->shell.requests.isEmpty());
    }

    void listSavesFromTheFileMenu() {
        m_f->form->ui().httpLog->setListLines({"HTTP/1.0 200 OK", ""});
        m_f->dialogs.fileAnswers.enqueue(path("log.txt"));
        Q_EMIT m_f->form->ui().fileMenu->aboutToShow();
        m_f->form->ui().actions.saveHttpLog->trigger();
        QCOMPARE(readFile(path("log.txt")), QByteArray("HTTP/1.0 200 OK\r\n\r\n"));
        QCOMPARE(m_f->dialogs.fileDialogs.constLast().filter,
                 QStringLiteral("Text Files|*.txt|All Files|*"));
        // The dialog opens with the name last chosen in it.
        m_f->form->ui().linkedFiles->setListLines({"style.css"});
        m_f->dialogs.fileAnswers.enqueue(path("links.txt"));
        m_f->form->setMode(TForm1::BrowserModeTab);
        Q_EMIT m_f->form->ui().fileMenu->aboutToShow();
        m_f->form->ui().actions.saveLinkedFiles->trigger();
        QCOMPARE(m_f->dialogs.fileDialogs.constLast().lastName, path("log.txt"));
        QCOMPARE(readFile(path("links.txt")), QByteArray("style.css\r\n"));
    }

    void fileMenuEnabling_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<Lines>("log");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Lines>("list");
        QTest::addColumn<QStringList>("enabled");
        const QStringList exitOnly{QStringLiteral("Exit1")};
        QTest::newRow("http, nothing")
            << 0 << QByteArray() << Lines{} << QByteArray() << Lines{} << exitOnly;
        QTest::newRow("http, log only")
            << 0 << QByteArray() << Lines{"x"} << QByteArray() << Lines{}
            << QStringList{QStringLiteral("SaveHTTPLog1"), QStringLiteral("Exit1")};
        QTest::newRow("http, log and document")
            << 0 << QByteArray("d") << Lines{"x"} << QByteArray("b") << Lines{"l"}
            << QStringList{QStringLiteral("OpenHTMLDocumentinDefaultEditor1"),
                           QStringLiteral("OpeninInternalEditor1"),
                           QStringLiteral("SaveHTMLReceivedviaHTTP1"),
                           QStringLiteral("SaveHTTPLog1"),
                           QStringLiteral("SaveHTMLLog1"),
                           QStringLiteral("Exit1")};
        QTest::newRow("browser ignores the HTTP side")
            << 1 << QByteArray("d") << Lines{"x"} << QByteArray() << Lines{} << exitOnly;
        QTest::newRow("browser, body and one empty list line")
            << 1 << QByteArray() << Lines{} << QByteArray("b") << Lines{""}
            << QStringList{QStringLiteral("OpenBrowserParsedPageBodyinDefaultEditor1"),
                           QStringLiteral("OpeninInternalEditor2"),
                           QStringLiteral("SavePageBODYAfterParsingbyBrowser1"),
                           QStringLiteral("SaveHyperlinksA1"), QStringLiteral("Exit1")};
    }

    void fileMenuEnabling() {
        QFETCH(int, mode);
        QFETCH(QByteArray, document);
        QFETCH(Lines, log);
        QFETCH(QByteArray, body);
        QFETCH(Lines, list);
        QFETCH(QStringList, enabled);
        m_f->form->setMode(mode);
        m_f->form->ui().rawDocument->setBytes(document);
        m_f->form->ui().httpLog->setListLines(log);
        m_f->form->ui().parsedBody->setBytes(body);
        m_f->form->ui().hyperlinks->setListLines(list);
        Q_EMIT m_f->form->ui().fileMenu->aboutToShow();
        QStringList actual;
        const auto entries = m_f->form->ui().fileMenu->actions();
        for (QAction *a : entries) {
            if (!a->isSeparator() && a->isEnabled())
                actual.append(a->objectName());
        }
        QCOMPARE(actual, enabled);
    }

    void viewMenuFollowsTheTab() {
        QAction *pageSource = m_f->form->ui().actions.viewPageSource;
        QAction *browserParsed = m_f->form->ui().actions.viewBrowserParsed;
        browserParsed->trigger();
        QCOMPARE(m_f->form->mode(), 1);
        QVERIFY(!browserParsed->isEnabled());
        QVERIFY(pageSource->isEnabled());
        pageSource->trigger();
        QCOMPARE(m_f->form->mode(), 0);
        QVERIFY(browserParsed->isEnabled());
        QVERIFY(!pageSource->isEnabled());
    }

    void contextMenu() {
        QAction *selectAll = m_f->form->ui().actions.selectAllDocument;
        QAction *copy = m_f->form->ui().actions.copySelection;
        QAction *save = m_f->form->ui().actions.saveHtmlCode;
        m_f->form->rawContextMenuAboutToShow();
        QVERIFY(!selectAll->isEnabled() && !copy->isEnabled() && !save->isEnabled());

        m_f->form->ui().rawDocument->setBytes("<p>\xe4</p>\n");
        m_f->form->rawContextMenuAboutToShow();
        QVERIFY(selectAll->isEnabled() && !copy->isEnabled() && save->isEnabled());
        selectAll->trigger();
        m_f->form->rawContextMenuAboutToShow();
        QVERIFY(copy->isEnabled());
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                 QByteArray("<p>\xe4</p>\n"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<p>\u00E4</p>\n"));
        m_f->dialogs.fileAnswers.enqueue(path("code.htm"));
        save->trigger();
        QCOMPARE(readFile(path("code.htm")), QByteArray("<p>\xe4</p>\n"));
    }

    void wrapToggle() {
        TextPane *pane = m_f->form->ui().rawDocument;
        const QByteArray text(5000, 'x');
        pane->setBytes(text);
        m_f->form->ui().rawWrap->setChecked(true);
        QVERIFY(pane->isWrapping());
        QCOMPARE(pane->SendScintilla(QsciScintillaBase::SCI_GETHSCROLLBAR), 0L);
        m_f->form->ui().rawWrap->setChecked(false);
        QVERIFY(!pane->isWrapping());
        QCOMPARE(pane->SendScintilla(QsciScintillaBase::SCI_GETHSCROLLBAR), 1L);
        QCOMPARE(pane->bytes(), text);
        m_f->form->ui().bodyWrap->setChecked(true);
        QVERIFY(m_f->form->ui().parsedBody->isWrapping());
        QVERIFY(m_f->dialogs.errors.isEmpty());
    }
};

int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    ExportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export.moc"
