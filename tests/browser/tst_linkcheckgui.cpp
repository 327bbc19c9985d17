#include "app/browsermode.h"
#include "app/linkcheckmode.h"
#include "app/listpage.h"
#include "app/mainwindow.h"
#include "browser/htmleditcontrol.h"
#include "browser/webbrowser.h"
#include "common/linkserver.h"
#include "common/testservices.h"
#include "http/linkchecker.h"
#include "text/programfolder.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/findingsbox.h"
#include "ui/findingsmodel.h"
#include "ui/statusoverlay.h"
#include "ui/summaryline.h"
#include "ui/textpane.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

constexpr int loadTimeout = 60000;

// The page names the server's port as "%P".
QByteArray fixturePage(quint16 port, const char *name) {
    QFile f(QStringLiteral(VANTOREL_TEST_DATA "/browser/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("%s missing", name);
    return f.readAll().replace("%P", QByteArray::number(port));
}

// The window in browser mode, its program folder a scratch one, beside a link server that serves
// a page of tests/data/browser as /page.
struct CheckWindow final {
    explicit CheckWindow(const char *page) {
        server.setPage(fixturePage(server.port(), page));
        form.show();
        form.setMode(TForm1::BrowserModeTab);
    }
    ~CheckWindow() { ProgramFolder::setOverride(QString()); }

    QTemporaryDir dir;
    // Set before the window reads its folder.
    const bool folderSet = [this] {
        ProgramFolder::setOverride(dir.path() + QLatin1Char('/'));
        return dir.isValid();
    }();
    RecordingDialogService dialogs;
    RecordingShellService shell;
    LinkServer server;
    TForm1 form{dialogs, shell};
};

// The rows the verdicts box shows: line and verdict.
QStringList shownRows(const FindingsBox *box) {
    QStringList out;
    const FindingsModel *model = box->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out.append(model->index(row, 0).data().toString() + QLatin1Char('|') +
                   model->index(row, 1).data().toString());
    return out;
}

// The first line of each mark's tooltip, per list line ("" for no mark).
QList<QByteArray> markReasons(const TextPane *pane) {
    QList<QByteArray> out;
    for (int i = 0; i < pane->listLines().size(); ++i)
        out.append(pane->lineMarkToolTip(i).split(QLatin1Char('\n')).value(0).toUtf8());
    return out;
}

} // namespace

// The link check in the window, on a page loaded by the engine from a loopback server whose
// answers the page links to.
class LinkCheckGuiTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marksProgressCancelAndReport();
    void filterAndCountsLeadToLines();
};

void LinkCheckGuiTest::marksProgressCancelAndReport() {
    CheckWindow window("linkcheck.html");
    QVERIFY(window.folderSet);
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    QTemporaryDir &dir = window.dir;
    RecordingDialogService &dialogs = window.dialogs;
    LinkServer &server = window.server;
    TForm1 &form = window.form;
    const MainWindowUi &ui = form.ui();
    LinkCheckMode *links = form.linkCheck();
    QAction *check = ui.actions.checkLinks;
    QToolButton *button = links->checkButton();
    QVERIFY(!check->isEnabled());
    QVERIFY(!button->isEnabled());
    QVERIFY(links->legendButton()->toolTip().contains(QStringLiteral("red square: client error")));

    // Disabled while the page loads, enabled once its lists are in.
    QSignalSpy extracted(form.browserMode(), &BrowserMode::extractionDone);
    QSignalSpy body(form.browserMode()->editControl(), &HtmlEditControl::DocumentComplete);
    ui.address->setAddress(server.url("/page"));
    form.goClicked();
    QVERIFY(!check->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!extracted.isEmpty() && !body.isEmpty(), loadTimeout);
    const QByteArray base = server.url("");
    const QByteArray withPassword =
        "http://alice:secret0@127.0.0.1:" + QByteArray::number(server.port()) + "/moved";
    const QList<QByteArray> hyperlinks{base + "/ok",      base + "/moved",
                                       base + "/missing", "mailto:someone@example.org",
                                       withPassword,      base + "/silent"};
    QCOMPARE(ui.hyperlinks->listLines(), hyperlinks);
    QCOMPARE(ui.images->listLines(), QList<QByteArray>{base + "/ok"});
    QCOMPARE(ui.linkedFiles->listLines(), QList<QByteArray>{base + "/broken"});
    QVERIFY(check->isEnabled());
    QVERIFY(button->isEnabled());
    // Nothing to go to before a check has found a broken line.
    QVERIFY(!ui.actions.nextBrokenLink->isEnabled());
    QVERIFY(!ui.actions.previousBrokenLink->isEnabled());
    const QByteArray listText = ui.hyperlinks->paneText();

    // Every line but the silent one gets its mark; the check waits on that one.
    button->click();
    QVERIFY(!check->isEnabled());
    QVERIFY(links->isRunning());
    QVERIFY(ui.overlay->isVisible());
    const QList<QByteArray> marked{"OK (200 OK)",
                                   "OK (200 OK)",
                                   "client error (404 Not Found)",
                                   "not checked (not an http or https address)",
                                   "OK (200 OK)",
                                   ""};
    QTRY_COMPARE(markReasons(ui.hyperlinks), marked);
    QVERIFY(ui.actions.nextBrokenLink->isEnabled());
    QVERIFY(ui.actions.previousBrokenLink->isEnabled());
    QTRY_COMPARE(ui.overlay->statusLabel()->text(), QStringLiteral("Checking links: 5 of 6"));
    QCOMPARE(markReasons(ui.images), QList<QByteArray>{"OK (200 OK)"});
    QCOMPARE(markReasons(ui.linkedFiles),
             QList<QByteArray>{"server error (500 Internal Server Error)"});
    QCOMPARE(ui.hyperlinks->lineMarkToolTip(1).split(QLatin1Char('\n')).value(1),
             QStringLiteral("final address: ") + QString::fromUtf8(base + "/ok"));
    QCOMPARE(ui.hyperlinks->lineMarkToolTip(4).split(QLatin1Char('\n')).value(1),
             QStringLiteral("final address: ") + QString::fromUtf8(base + "/ok"));
    // The marks are in the view's margin, and the text is untouched.
    ui.hyperlinks->flush();
    QVERIFY(ui.hyperlinks->markersAtLine(2) != 0);
    QVERIFY(ui.hyperlinks->marginWidth(1) > 0);
    QCOMPARE(ui.hyperlinks->paneText(), listText);
    // Pointing at the mark in the margin shows its tooltip.
    ui.resultTabs->setCurrentIndex(1);
    const long position = ui.hyperlinks->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 2L);
    const int y =
        int(ui.hyperlinks->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, position)) + 2;
    QWidget *view = ui.hyperlinks->viewport();
    QHelpEvent onMark(QEvent::ToolTip, QPoint(3, y), view->mapToGlobal(QPoint(3, y)));
    QApplication::sendEvent(view, &onMark);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(QStringLiteral("client error (404 Not Found)")));

    // The browser tab's Cancel stops the check at once and keeps the marks.
    ui.browserCancel->click();
    QVERIFY(!links->isRunning());
    QVERIFY(!ui.overlay->isVisible());
    QCOMPARE(markReasons(ui.hyperlinks), marked);
    QVERIFY(check->isEnabled());
    QCOMPARE(links->summary(0)->text(), QStringLiteral("Link check cancelled: 5 of 6 checked"));
    QVERIFY(links->summary(0)->isVisible());

    // The time limit box sets each request's bound for the next check.
    links->timeLimit()->setValue(4);
    QCOMPARE(links->checker()->timeoutMs(), 4000);
    QCOMPARE(links->timeLimit()->value(), 4);

    // Command > Check Links runs it again, to its end this time.
    links->checker()->setTimeoutMs(200);
    QSignalSpy finished(links->checker(), &LinkChecker::finished);
    check->trigger();
    QVERIFY(finished.wait(20000));
    QCOMPARE(markReasons(ui.hyperlinks).last(), QByteArray("no answer (nothing within 200 ms)"));
    QVERIFY(check->isEnabled());
    // Above each list: what the check found (the addresses, each counted once).
    QCOMPARE(links->summary(2)->text(), QStringLiteral("3 broken, 0 warnings of 6; 1 not checked"));

    // F8 and Shift+F8 go from broken line to broken line of the list in front, round the end.
    ui.resultTabs->setCurrentWidget(ui.hyperlinkPage);
    ui.hyperlinks->setCursorPosition(0, 0);
    auto caretLine = [&ui] {
        int line = 0, index = 0;
        ui.hyperlinks->getCursorPosition(&line, &index);
        return line;
    };
    ui.actions.nextBrokenLink->trigger();
    QCOMPARE(caretLine(), 2);
    QCOMPARE(ui.hyperlinks->selectedText(), QString::fromUtf8(base + "/missing"));
    ui.actions.nextBrokenLink->trigger();
    QCOMPARE(caretLine(), 5);
    ui.actions.nextBrokenLink->trigger();
    QCOMPARE(caretLine(), 2);
    ui.actions.previousBrokenLink->trigger();
    QCOMPARE(caretLine(), 5);
    // The line's verdict in words under the list, and its element selected in the preview.
    QVERIFY(ui.hyperlinkPage->caretMarks()->text().startsWith(
        QStringLiteral("no answer (nothing within 200 ms); ")));
    QVERIFY(ui.hyperlinkPage->caretMarks()->isVisible());
    ui.actions.previousBrokenLink->trigger();
    QCOMPARE(caretLine(), 2);
    // Asked again until it answers; an answer may come after the test, so it owns its text.
    const auto selected = std::make_shared<QString>();
    const auto previewSelection = [&form, selected] {
        form.browserMode()->browser()->page()->runJavaScript(
            QStringLiteral("String(window.getSelection())"), nullptr,
            [selected](const QJsonValue &v) { *selected = v.toString(); });
        return *selected;
    };
    QTRY_COMPARE(previewSelection(), QStringLiteral("missing"));

    // File > Save Link Check Report...: broken lines first.
    form.fileMenuAboutToShow();
    QVERIFY(ui.actions.saveLinkReport->isEnabled());
    const QString reportFile = dir.filePath(QStringLiteral("report.tsv"));
    dialogs.fileAnswers.enqueue(reportFile);
    ui.actions.saveLinkReport->trigger();
    // A name after the page's host is proposed, and only overwriting is asked about.
    QCOMPARE(dialogs.fileDialogs.constLast().lastName, QStringLiteral("127.0.0.1-link-check.tsv"));
    QVERIFY(!dialogs.fileDialogs.constLast().confirmCreate);
    QVERIFY(dialogs.fileDialogs.constLast().confirmOverwrite);
    QFile saved(reportFile);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = saved.readAll();
    const QList<QByteArray> rows = savedBytes.split('\n');
    QCOMPARE(rows.size(), 10); // header, 8 lines, the last line's end
    // Each line states the time limit the check ran with.
    QVERIFY(rows.at(0).endsWith("\tchecked\ttime limit ms"));
    for (qsizetype i = 1; i < 9; ++i)
        QVERIFY2(rows.at(i).endsWith("\t200"), rows.at(i).constData());
    QVERIFY(rows.at(1).startsWith("hyperlinks\t" + base + "/missing\t404\t"));
    QVERIFY(rows.at(2).startsWith("hyperlinks\t" + base + "/silent\t\t"));
    QVERIFY(rows.at(3).startsWith("linked-files\t" + base + "/broken\t500\t"));
    QVERIFY(rows.at(4).startsWith("hyperlinks\t" + base + "/ok\t200\t"));
    // The list keeps the password; the report masks it.
    QVERIFY(rows.at(7).startsWith(
        "hyperlinks\thttp://alice:****@127.0.0.1:" + QByteArray::number(server.port()) +
        "/moved\t200\t" + base + "/ok\tOK (200 OK)\t"));
    QVERIFY(!savedBytes.contains("secret0"));
    QCOMPARE(ui.hyperlinks->listLines().value(4), withPassword);

    // A new Go! drops the marks with the lists, and the report with them.
    extracted.clear();
    form.goClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!extracted.isEmpty(), loadTimeout);
    QCOMPARE(ui.hyperlinks->lineMarks(0), QList<int>());
    QVERIFY(!ui.actions.nextBrokenLink->isEnabled());
    form.fileMenuAboutToShow();
    QVERIFY(!ui.actions.saveLinkReport->isEnabled());
}

// After a check, the summary's counts and the filter beside it show the list's broken addresses,
// its warnings or all of them, each with the line that shows it (an AREA's address has none);
// going through them follows the lines, by keyboard and by mouse.
void LinkCheckGuiTest::filterAndCountsLeadToLines() {
    CheckWindow window("linkfilter.html");
    QVERIFY(window.folderSet);
    QVERIFY(QTest::qWaitForWindowExposed(&window.form));
    LinkServer &server = window.server;
    TForm1 &form = window.form;
    const MainWindowUi &ui = form.ui();
    LinkCheckMode *links = form.linkCheck();
    QSignalSpy extracted(form.browserMode(), &BrowserMode::extractionDone);
    ui.address->setAddress(server.url("/page"));
    form.goClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!extracted.isEmpty() && links->checkButton()->isEnabled(),
                             loadTimeout);
    const QByteArray base = server.url("");
    QCOMPARE(ui.hyperlinks->listLines(), (QList<QByteArray>{base + "/ok", base + "/missing",
                                                            base + "/away", base + "/broken"}));
    const QByteArray listText = ui.hyperlinks->paneText();
    QSignalSpy finished(links->checker(), &LinkChecker::finished);
    links->checkButton()->click();
    QVERIFY(finished.wait(30000));
    SummaryLine *summary = links->summary(0);
    QCOMPARE(summary->text(), QStringLiteral("3 broken, 1 warning of 5"));
    FindingsBox *verdicts = links->verdicts(0);
    QVERIFY(verdicts->isHidden());
    // The filter sits at the summary's end.
    QVERIFY(summary->isAncestorOf(verdicts->filter()));
    QVERIFY(!summary->countButton("not-checked"));

    ui.resultTabs->setCurrentWidget(ui.hyperlinkPage);
    QToolButton *broken = summary->countButton("broken");
    QVERIFY(broken);
    QCOMPARE(broken->accessibleName(), QStringLiteral("3 broken"));
    QTest::mouseClick(broken, Qt::LeftButton);
    QVERIFY(!verdicts->isHidden());
    QCOMPARE(shownRows(verdicts), (QStringList{QStringLiteral("Hyperlinks 2|client error"),
                                               QStringLiteral("Hyperlinks 4|server error"),
                                               QStringLiteral("none|no answer")}));
    QCOMPARE(verdicts->model()->index(2, 2).data().toString(), QString::fromUtf8(base + "/loop"));
    QCOMPARE(verdicts->model()->index(2, 4).data().toString(), QStringLiteral("area 1"));
    QCOMPARE(ui.hyperlinks->selectedText(), QString::fromUtf8(base + "/missing"));
    QTest::keyClick(verdicts->view(), Qt::Key_Down);
    QCOMPARE(ui.hyperlinks->selectedText(), QString::fromUtf8(base + "/broken"));

    // The filter by keyboard: the next entry after Broken is Warnings.
    QComboBox *filter = verdicts->filter();
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Down);
    QCOMPARE(filter->currentText(), QStringLiteral("Warnings"));
    QCOMPARE(shownRows(verdicts),
             QStringList{QStringLiteral("Hyperlinks 3|redirected to another host")});
    // All of them from the count of the checked addresses, by keyboard.
    QToolButton *checked = summary->countButton("checked");
    QVERIFY(checked);
    checked->setFocus();
    QTest::keyClick(checked, Qt::Key_Space);
    QCOMPARE(shownRows(verdicts).size(), 5);

    // A click on a row selects its line; Enter goes to it, the keyboard in the list.
    QTreeView *view = verdicts->view();
    const QModelIndex fourth = verdicts->model()->index(3, 0);
    // The box is laid out at the event loop's next turn.
    QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(fourth).center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fourth).center());
    QCOMPARE(ui.hyperlinks->selectedText(), QString::fromUtf8(base + "/broken"));
    QVERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(ui.resultTabs->currentWidget(), ui.hyperlinkPage);
    QVERIFY(ui.hyperlinks->hasFocus());
    QCOMPARE(ui.hyperlinks->paneText(), listText);
    // Each list's box counts as the summary does; an address two lists show leads to the line of
    // the list in front.
    ui.resultTabs->setCurrentWidget(ui.imagePage);
    QCOMPARE(links->verdicts(1)->model()->heldRows(), 5);
    links->summary(1)->countButton("checked")->click();
    QCOMPARE(shownRows(links->verdicts(1)).value(0), QStringLiteral("Hyperlinks 1, Images 1|OK"));
    QCOMPARE(ui.images->selectedText(), QString::fromUtf8(base + "/ok"));

    // A new Go! closes them, and the filter shows all again.
    summary->countButton("broken")->click();
    QCOMPARE(verdicts->filter()->currentText(), QStringLiteral("Broken"));
    extracted.clear();
    form.goClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!extracted.isEmpty(), loadTimeout);
    QVERIFY(verdicts->isHidden());
    QVERIFY(summary->isHidden());
    QCOMPARE(verdicts->filter()->currentText(), QStringLiteral("All checked"));
}

QTEST_MAIN(LinkCheckGuiTest)
#include "tst_linkcheckgui.moc"
