/*
 * Runs the main window under Qt Test with the dialogs answered from queues, so no test waits for a
 * person. Each test gets a new form over a seeded URL list, acts on it through its slots, widgets
 * or simulated input, and then reads back widget state, recorded dialogs or the list file. The
 * terminator is replaced by a counter, so a test can see that the program would have ended and
 * still carry on. Addresses are chosen to fail at once, which keeps page loads off the network.
 */
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/vantorelapplication.h"
#include "common/filebytes.h"
#include "common/formfixture.h"
#include "export/panetoolbar.h"
#include "text/programfolder.h"
#include "text/urlhistory.h"
#include "ui/addressbox.h"
#include "ui/collapsiblesplitter.h"
#include "ui/elidedlabel.h"
#include "ui/errorhandler.h"
#include "ui/pointer.h"
#include "ui/qtdialogservice.h"
#include "ui/statusoverlay.h"
#include "ui/textpane.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitterHandle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

using Lines = QList<QByteArray>;

namespace {

// Throws from its event handler, like a failing handler of the program.
class FailingObject final : public QObject {
public:
    // Counted before the throw, so a test can tell that the event arrived although the handler
    // never returns normally.
    int handled = 0;
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User) {
            ++handled;
            throw std::runtime_error("handler failed");
        }
        return QObject::event(e);
    }
};

} // namespace

// Qt Test runs the private slots by itself and pairs a slot with its "_data" twin, whose rows are
// fetched by column name. A failed check returns from the slot at once, so state shared between
// tests is set up and taken down in init() and cleanup().
class MainWindowTest final : public QObject {
    Q_OBJECT
private:
    // Owns the form, its temporary folder and the recorded dialogs. Being rebuilt for each test,
    // it lets tests change flags, history and layout without undoing it.
    std::unique_ptr<FormFixture> m_f;
    // How often the terminator was called since init(). Zero means that an error was survived.
    int m_terminations = 0;

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row. The
    // terminator is in place before the form exists, so an error during construction is counted as
    // well. The two seeded addresses are deliberately out of order, which lets startState() see
    // that the list gets sorted.
    void init() {
        m_terminations = 0;
        ErrorHandler::setTerminator([this] { ++m_terminations; });
        m_f = std::make_unique<FormFixture>("b.example\nA.example\n");
        QVERIFY(m_f->exposed());
    }
    // Runs after failed tests too. The form goes first, while the counting terminator is still
    // installed, and then the lambda that captures this object is replaced by an empty one.
    void cleanup() {
        m_f.reset();
        ErrorHandler::setTerminator({});
    }

    void startState() {
        QCOMPARE(m_f->form->windowTitle(), QStringLiteral("Vantorel Pro - v.1.0"));
        QCOMPARE(m_f->form->mode(), int(TForm1::HttpMode));
        QVERIFY(!m_f->form->ui().overlay->isVisible());
        QWidget *focus = m_f->form->focusWidget();
        // The address box has a line edit inside it, so focus may be reported on either of the
        // two.
        QVERIFY(focus == m_f->form->ui().address || m_f->form->ui().address->isAncestorOf(focus));
        QCOMPARE(m_f->form->ui().address->currentText(), QString());
        QCOMPARE(m_f->form->history()->entries(), (Lines{"A.example", "b.example"}));
        QVERIFY(m_f->form->ui().actions.viewBrowserParsed->isEnabled()); // Browser Parsed
        QVERIFY(!m_f->form->ui().actions.viewPageSource->isEnabled());   // Page Source
        for (TextPane *p : {m_f->form->ui().rawDocument, m_f->form->ui().httpLog,
                            m_f->form->ui().parsedBody, m_f->form->ui().hyperlinks})
            QVERIFY(!p->holdsText());
        const MainFlags &f = m_f->form->flags();
        QVERIFY(!f.ProgressMaxSet && !f.SkipBodyCapture && !f.Closing);
    }

    void startWithoutHistoryFile() {
        // The old form is destroyed before the new one is built. A plain assignment would
        // construct the second form while the first still existed.
        m_f.reset();
        m_f = std::make_unique<FormFixture>();
        QVERIFY(m_f->exposed());
        QCOMPARE(m_f->form->history()->rowCount(), 0);
        // A missing list file is a normal first start: the history is empty and no error is shown.
        QVERIFY(m_f->dialogs.errors.isEmpty());
        QCOMPARE(m_f->form->mode(), int(TForm1::HttpMode));
    }

    // Addresses without a host part fail at once in HTTP mode, so Go! runs without a network.
    void goRecordsTheAddress_data() {
        // The addresses are entered one after another; history and caption are what is expected
        // after the last of them.
        QTest::addColumn<QList<QByteArray>>("addresses");
        QTest::addColumn<Lines>("history");
        QTest::addColumn<QString>("caption");
        // An address of only blanks is ignored: the history keeps its two seeded entries and the
        // caption keeps its bare label.
        QTest::newRow("blank does nothing") << Lines{" \t "} << Lines{"A.example", "b.example"}
                                            << QStringLiteral("HTML Page Download: ");
        // Blanks around an address are part of it. The entry starts with a space, which sorts
        // before the letters, so it comes first.
        QTest::newRow("blanks kept")
            << Lines{"  file:///x  "} << Lines{"  file:///x  ", "A.example", "b.example"}
            << QStringLiteral("  file:///x  ");
        QTest::newRow("same twice, one entry")
            << Lines{"file:///y", "file:///y"} << Lines{"A.example", "b.example", "file:///y"}
            << QStringLiteral("file:///y");
        // Entries are compared with case, so "a.example" joins the seeded "A.example" as a third
        // line. Entering "A.example" afterwards finds its equal and adds nothing.
        QTest::newRow("other case, second entry")
            << Lines{"a.example", "A.example"} << Lines{"A.example", "a.example", "b.example"}
            << QStringLiteral("A.example");
        // The two places treat a password differently: the history drops it together with its
        // colon, giving "u@/x", while the caption puts four stars in its place. "pw" has two
        // characters, so the stars don't tell its length.
        QTest::newRow("password not shown")
            << Lines{"u:pw@/x"} << Lines{"A.example", "b.example", "u@/x"}
            << QStringLiteral("u:****@/x");
    }

    void goRecordsTheAddress() {
        QFETCH(QList<QByteArray>, addresses);
        QFETCH(Lines, history);
        QFETCH(QString, caption);
        for (const QByteArray &a : addresses)
            m_f->go(a);
        QCOMPARE(m_f->form->history()->entries(), history);
        QCOMPARE(m_f->form->ui().httpCaption->text(), caption);
        // The address text itself is never touched by the history.
        QCOMPARE(m_f->form->ui().address->address(), addresses.constLast());
    }

    void goResetsWrapAndFlags() {
        // Both boxes are checked and the panes verified as wrapping first; otherwise the checks
        // after go() would also pass if wrapping had never been on.
        m_f->form->ui().rawWrap->setChecked(true);
        m_f->form->ui().bodyWrap->setChecked(true);
        QVERIFY(m_f->form->ui().rawDocument->isWrapping());
        QVERIFY(m_f->form->ui().parsedBody->isWrapping());
        // Set by hand, as if left over from an earlier load. Both must be cleared for the new one,
        // even though this address fails at once.
        m_f->form->flags().ProgressMaxSet = true;
        m_f->form->flags().SkipBodyCapture = true;
        m_f->go("file:///z");
        QVERIFY(!m_f->form->ui().rawWrap->isChecked());
        QVERIFY(!m_f->form->ui().bodyWrap->isChecked());
        QVERIFY(!m_f->form->ui().rawDocument->isWrapping());
        QVERIFY(!m_f->form->ui().parsedBody->isWrapping());
        QVERIFY(!m_f->form->flags().ProgressMaxSet);
        QVERIFY(!m_f->form->flags().SkipBodyCapture);
        // The pointer must be back to the arrow even when the load ends in failure.
        QCOMPARE(Pointer::current(), Pointer::Shape::Arrow);
    }

    void fileButton() {
        // An empty file name is the answer of a cancelled dialog: the address stays empty and the
        // history keeps its two seeded entries.
        m_f->dialogs.fileAnswers.enqueue(QString());
        m_f->form->fileButtonClicked();
        QCOMPARE(m_f->form->ui().address->address(), QByteArray());
        QCOMPARE(m_f->form->history()->rowCount(), 2);

        m_f->dialogs.fileAnswers.enqueue(QStringLiteral("/tmp/some page.html"));
        // Choosing a file goes on to use it as an address. Run through the error handler, an
        // exception on that way ends there instead of leaving the test function.
        ErrorHandler::run([this] { m_f->form->fileButtonClicked(); });
        QCOMPARE(m_f->form->ui().address->address(), QByteArray("file:///tmp/some page.html"));
        QVERIFY(m_f->form->history()->entries().contains("file:///tmp/some page.html"));
        QCOMPARE(m_f->form->openDialog().lastName, QStringLiteral("/tmp/some page.html"));
    }

    void clearHistory() {
        // Text that was typed but never entered. Clearing the list must leave it alone.
        m_f->form->ui().address->setAddress("typed");
        m_f->dialogs.confirmAnswers.enqueue(false);
        m_f->form->clearHistoryClicked();
        QCOMPARE(m_f->form->history()->rowCount(), 2);
        m_f->dialogs.confirmAnswers.enqueue(true);
        m_f->form->clearHistoryClicked();
        // Both clicks asked, the refused one included, and with the same question.
        QCOMPARE(m_f->dialogs.confirmations,
                 QStringList(2, QStringLiteral("Do you really want to clear URL history list?")));
        QCOMPARE(m_f->form->history()->rowCount(), 0);
        QCOMPARE(m_f->form->ui().address->address(), QByteArray("typed"));
        // Nothing reaches the file before the close.
        QCOMPARE(readFile(m_f->dir.filePath(QStringLiteral("url_list.cfg"))),
                 QByteArray("b.example\nA.example\n"));
    }

    void closeWritesHistory() {
        m_f->go("file:///c");
        m_f->dialogs.confirmAnswers.enqueue(true);
        m_f->form->clearHistoryClicked();
        m_f->go("file:///after");
        m_f->go("http://user:secret@/p");
        // A waiting pointer, as during a load, so that the arrow seen after the close must come
        // from closing.
        Pointer::set(Pointer::Shape::Waiting);
        QVERIFY(m_f->form->close());
        // The fixture owns the form, so it can still be read after close().
        QVERIFY(m_f->form->flags().Closing);
        QVERIFY(m_f->form->flags().SkipBodyCapture);
        QCOMPARE(Pointer::current(), Pointer::Shape::Arrow);
        QCOMPARE(readFile(m_f->dir.filePath(QStringLiteral("url_list.cfg"))),
                 QByteArray("file:///after\r\nhttp://user@/p\r\n"));
        QCOMPARE(m_terminations, 0);
    }

    void historyThatCannotBeWrittenIsNotLostSilently() {
        // The program folder disappears under the running program.
        ProgramFolder::setOverride(m_f->dir.filePath(QStringLiteral("gone")));
        // Gives the close something to write into a folder that was never created, so the write
        // has to fail.
        m_f->go("file:///kept");
        m_f->form->close();
        // The user is told once, with the file's name in the message, and the program then ends,
        // because an error during closing is not dropped as one in the running program is.
        QCOMPARE(m_f->dialogs.errors.size(), 1);
        QVERIFY(m_f->dialogs.errors.constFirst().contains(QStringLiteral("url_list.cfg")));
        QCOMPARE(m_terminations, 1);
    }

    // Captions never ask for their text's width, so no address widens the window.
    void longAddressesKeepTheWindowsWidth() {
        const int width = m_f->form->width();
        // An unbroken run of 5012 characters offers no place to wrap, so a label asking for its
        // full text width would push the window far wider.
        const QByteArray longAddress = "file:///" + QByteArray(5000, 'x') + "/end";
        const QByteArray withPassword = "http://u:secret@/" + QByteArray(300, 'y');
        // Each mode has its own caption, so the width is checked with each of them in use.
        for (int tab : {int(TForm1::HttpMode), int(TForm1::BrowserModeTab)}) {
            m_f->form->setMode(tab);
            m_f->go(longAddress);
            m_f->go(withPassword);
            // The overlay shows the address in a label of its own, the third place that could
            // widen the window.
            m_f->form->ui().overlay->showWork(QStringLiteral("Loading Page..."),
                                              QString::fromLatin1(longAddress));
            // Layout changes wait as posted events. Without handling them here the width would be
            // compared before it had a chance to change.
            QCoreApplication::processEvents();
            QCOMPARE(m_f->form->width(), width);
            // An unchanged width is not enough: a grown minimum would widen the window at the next
            // layout.
            QVERIFY(m_f->form->minimumSizeHint().width() < 1000);
        }
        for (QLabel *caption : {m_f->form->ui().httpCaption, m_f->form->ui().browserCaption,
                                m_f->form->ui().overlay->addressLabel()}) {
            auto *elided = qobject_cast<ElidedLabel *>(caption);
            QVERIFY(elided);
            // U+2026 is the ellipsis. shownText() is what is painted, while text() still returns
            // the whole string.
            QVERIFY(elided->shownText().contains(QChar(0x2026)));
        }
        // The caption keeps the whole (masked) text for its tooltip.
        QCOMPARE(m_f->form->ui().httpCaption->text(),
                 QStringLiteral("http://u:****@/") + QString(300, QLatin1Char('y')));
    }

    // Line breaks are removed, not turned into blanks, so the parts around them join up: "a", CR,
    // "b" becomes "ab". In the header row the second line ends up as part of the address and can't
    // start a line of its own in a request.
    void pastedLineBreaksNeverReachTheAddress_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("trailing newline")
            << QStringLiteral("http://h/page.htm\n") << QByteArray("http://h/page.htm");
        QTest::newRow("injected header") << QStringLiteral("http://h/?x\r\nX-Injected: 1\r\n")
                                         << QByteArray("http://h/?xX-Injected: 1");
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QByteArray("ab");
    }

    void pastedLineBreaksNeverReachTheAddress() {
        QFETCH(QString, pasted);
        QFETCH(QByteArray, address);
        QLineEdit *edit = m_f->form->ui().address->lineEdit();
        edit->clear();
        // Goes through the real clipboard and paste(), the way a user's text arrives, and not
        // through setText().
        QApplication::clipboard()->setText(pasted);
        edit->paste();
        QCOMPARE(m_f->form->ui().address->address(), address);
        // Taking characters out must leave the cursor behind the inserted text, as after an
        // ordinary paste.
        QCOMPARE(edit->cursorPosition(), edit->text().size());
    }

    // Long history entries are listed shortened and chosen whole.
    void longHistoryEntriesAreShortenedInTheList() {
        // 1 << 20 is 1048576, so with the 9 characters in front the entry has 1048585.
        const QByteArray entry = "http://h/" + QByteArray(1 << 20, 'z');
        m_f->form->history()->add(entry, false);
        // The list is sorted, so the new entry's row is looked up by its content.
        const int row = int(m_f->form->history()->entries().indexOf(entry));
        const QModelIndex index = m_f->form->history()->index(row);
        // The list shows at most displayBound characters plus one more for a shortened entry,
        // while the edit role keeps the full text.
        QCOMPARE(index.data(Qt::DisplayRole).toString().size(), UrlHistory::displayBound + 1);
        QCOMPARE(index.data(Qt::EditRole).toString().size(), entry.size());
        // Emits what choosing a row in the list would emit. The address must be taken from the
        // row's full text, not from the shortened one on display.
        Q_EMIT m_f->form->ui().address->activated(row);
        QCOMPARE(m_f->form->ui().address->address().size(), entry.size());
    }

    // The bar's button collapses on a click; a press on it that moves drags the bar instead.
    void splitterButtonClickCollapsesDragMoves() {
        CollapsibleSplitter *splitter = m_f->form->ui().httpSplitter;
        // Handle 1 lies between the first and second pane; a QSplitter keeps handle 0 hidden.
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint button = handle->rect().center();
        const QList<int> before = splitter->sizes();
        QTest::mousePress(handle, Qt::LeftButton, {}, button);
        // Upwards: the log area below keeps the Timeline's rows and gives no room downwards.
        QTest::mouseMove(handle, button + QPoint(0, -40));
        // This release ends a drag and must not count as a click, or the lower pane would collapse
        // to one pixel.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, button + QPoint(0, -40));
        // The upper pane loses exactly the 40 pixels moved. The check retries because the new
        // sizes may need further events to settle.
        QTRY_COMPARE(splitter->sizes().at(0), before.at(0) - 40);
        QVERIFY(splitter->sizes().at(1) > 1);
        // Remembered to show that expanding returns to the dragged sizes and not to those at the
        // start.
        const QList<int> dragged = splitter->sizes();
        QTest::mouseClick(handle, Qt::LeftButton, {}, button);
        // Collapsed means one pixel, not zero.
        QCOMPARE(splitter->sizes().at(1), 1);
        QTest::mouseClick(handle, Qt::LeftButton, {}, button);
        QCOMPARE(splitter->sizes(), dragged);
        // A double-click on the bar beside the button does the same.
        QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(5, handle->height() / 2));
        QCOMPARE(splitter->sizes().at(1), 1);
    }

    void leftPanelCollapsesToOnePixel() {
        CollapsibleSplitter *splitter = m_f->form->ui().leftSplitter;
        // This minimum is the single pixel that the panel keeps when collapsed.
        QCOMPARE(m_f->form->ui().leftPanel->minimumWidth(), 1);
        splitter->toggleCollapsed();
        QCOMPARE(splitter->sizes().constFirst(), 1);
        splitter->toggleCollapsed();
        QVERIFY(splitter->sizes().constFirst() > 100);
        // Dragged to the far left as well.
        splitter->setSizes({0, 2000});
        QCOMPARE(splitter->sizes().constFirst(), 1);
    }

    // Qt appends an application display name to every title on X11; the titles must stay exact.
    void windowTitlesGetNothingAppended() {
        // If this call set a display name, that name would stay in force and the change to "probe"
        // below would not show through.
        Program::describeApplication();
        // The name belongs to the whole process, so it is kept here and put back after the check.
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        // Unset, the display name follows the application name.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
        QCoreApplication::setApplicationName(name);
        QCOMPARE(QGuiApplication::desktopFileName(),
                 QStringLiteral("example.vantorel.VantorelPro"));
    }

    void everyControlHasAnAccessibleName() {
        QStringList unnamed;
        const QList<QWidget *> widgets = m_f->form->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            // A control is whatever can take the focus, plus buttons and text panes even if they
            // refuse it. Widgets that are hidden within the form are skipped.
            const bool control = w->focusPolicy() != Qt::NoFocus ||
                                 qobject_cast<QAbstractButton *>(w) || qobject_cast<TextPane *>(w);
            if (!control || !w->isVisibleTo(m_f->form.get()))
                continue;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
            if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(w->objectName() + QLatin1Char(':') +
                               QLatin1String(w->metaObject()->className()));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
        QStringList titles;
        for (QAction *menu : m_f->form->menuBar()->actions())
            titles.append(menu->text());
        QCOMPARE(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&View"),
                                      QStringLiteral("&Command"), QStringLiteral("&Help")}));
    }

    // The mode tabs answer Ctrl+Tab and Ctrl+Shift+Tab wherever the focus is, in both modes.
    void ctrlTabSwitchesTheMode_data() {
        QTest::addColumn<int>("mode");
        // The object name of the widget that gets the focus; empty stands for the address box's
        // line edit.
        QTest::addColumn<QString>("focus");
        const int http = TForm1::HttpMode;
        const int browser = TForm1::BrowserModeTab;
        QTest::newRow("address box") << http << QString();
        QTest::newRow("raw document") << http << QStringLiteral("SynEdit6");
        QTest::newRow("log") << http << QStringLiteral("SynEdit4");
        QTest::newRow("parsed body") << browser << QStringLiteral("Memo1");
        QTest::newRow("hyperlinks") << browser << QStringLiteral("SynEdit5");
        QTest::newRow("images") << browser << QStringLiteral("SynEdit13");
    }
    void ctrlTabSwitchesTheMode() {
        QFETCH(int, mode);
        QFETCH(QString, focus);
        TForm1 &form = *m_f->form;
        QApplication::setActiveWindow(&form);
        // Focus and key events need an active window; without the wait hasFocus() below could stay
        // false.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.setMode(mode);
        QWidget *target = focus.isEmpty() ? static_cast<QWidget *>(form.ui().address->lineEdit())
                                          : form.findChild<QWidget *>(focus);
        QVERIFY(target);
        // Every tab on the way to the target in front (a tab's page sits in the tab widget's
        // stack).
        for (QWidget *w = target; w->parentWidget(); w = w->parentWidget()) {
            // Near the top the grandparent may be null; the cast then gives null and the step is
            // skipped.
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()))
                tabs->setCurrentWidget(w);
        }
        // Works only now that the pages around the target are in front, since a widget on a hidden
        // page can't take the focus.
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        const int other = mode == TForm1::HttpMode ? TForm1::BrowserModeTab : TForm1::HttpMode;
        // The key goes to whatever has the focus at that moment. Switching the mode can move it,
        // so the way back asks again instead of using the target.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(form.mode(), other);
        // Qt reports Tab with Shift held as Key_Backtab, so this is what a real Ctrl+Shift+Tab
        // sends.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(form.mode(), mode);
        // Ctrl+PgDn stays with the nested tabs that hold the focus.
        for (QTabWidget *inner : {form.ui().logTabs, form.ui().resultTabs}) {
            if (!inner->isAncestorOf(target))
                continue;
            const int page = inner->currentIndex();
            // The two mode switches may have left the focus elsewhere.
            target->setFocus();
            QTest::keyClick(target, Qt::Key_PageDown, Qt::ControlModifier);
            // The last page is followed by the first: with three pages, page 2 goes to (2 + 1) % 3
            // = 0. The mode must not change along with it.
            QCOMPARE(inner->currentIndex(), (page + 1) % inner->count());
            QCOMPARE(form.mode(), mode);
        }
    }

    // Alt+F opens the File menu from the address box instead of typing into it.
    void altLetterOpensTheMenu() {
        QLineEdit *edit = m_f->form->ui().address->lineEdit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(m_f->form->ui().fileMenu->isVisible());
        // An open menu holds the keyboard and mouse, so it is closed before the test goes on.
        m_f->form->ui().fileMenu->close();
        // Still empty, so the letter opened the menu and was not typed as well.
        QCOMPARE(edit->text(), QString());
    }

    // "<BODY>" or a file name holding "<" reach the user as written.
    void messageBoxesShowPlainText() {
        QtDialogService dialogs;
        QString shown;
        // Starts as a value the test doesn't expect, so the check fails if the timer never finds
        // the box. With AutoText Qt may take text with tags for markup and swallow them.
        Qt::TextFormat format = Qt::AutoText;
        // error() blocks until its box is closed. The timer fires inside the box's own event loop,
        // reads it and accepts it, which lets the call below return.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            format = box->textFormat();
            box->accept();
        });
        dialogs.error(m_f->form.get(), QStringLiteral("Can not find <BODY> tag"));
        QCOMPARE(shown, QStringLiteral("Can not find <BODY> tag"));
        QCOMPARE(format, Qt::PlainText);
    }

    // The pattern for all files is "*" and not "*.*", which would leave out names such as
    // "README".
    void fileDialogFiltersShowFilesWithoutADot() {
        QCOMPARE(QtDialogService::nameFilters(FileDialogSettings::htmlSave().filter),
                 (QStringList{QStringLiteral("HTML Files (*.htm *.html)"),
                              QStringLiteral("All Files (*)")}));
        QCOMPARE(
            QtDialogService::nameFilters(FileDialogSettings::textSave().filter),
            (QStringList{QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")}));
    }

    // The marks' legend draws each mark it describes: one picture per mark line, no two alike.
    void marksLegendDrawsItsMarks() {
        const QList<QWidget *> legends =
            m_f->form->findChildren<QWidget *>(QStringLiteral("ScriptMarksLegend"));
        QCOMPARE(legends.size(), 4); // hyperlinks, images, linked files, META
        // The first legend stands for the others here; its four marks are compared with each
        // other.
        const QList<QLabel *> marks =
            legends.constFirst()->findChildren<QLabel *>(QStringLiteral("LegendMark"));
        QCOMPARE(marks.size(), 4);
        QList<QImage> pictures;
        for (const QLabel *mark : marks) {
            const QImage picture = mark->pixmap().toImage();
            QVERIFY(!picture.isNull());
            // Each picture is compared with those before it, so four marks make 0 + 1 + 2 + 3 = 6
            // comparisons and no pair is missed.
            for (const QImage &other : std::as_const(pictures))
                QVERIFY(picture != other);
            pictures.append(picture);
        }
    }

    // The original entries keep their captions exactly; the entries added since carry access
    // keys of their own, distinct within their menu, and the added commands have shortcuts.
    void menuAccessKeysAreDistinct() {
        const MainWindowUi &ui = m_f->form->ui();
        for (const QMenu *menu : {ui.fileMenu, ui.viewMenu, ui.commandMenu, ui.helpMenu}) {
            QStringList keys;
            for (const QAction *action : menu->actions()) {
                const QString text = action->text();
                // The letter after the ampersand is the access key: "E&xit" gives "x". Entries
                // without one, such as "Save HTTP Log", and separators take no part.
                const qsizetype amp = text.indexOf(QLatin1Char('&'));
                if (action->isSeparator() || amp < 0)
                    continue;
                // Lower case, because access keys ignore case and "&Report" would clash with an
                // entry using "&r".
                const QString key = text.mid(amp + 1, 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(text));
                keys.append(key);
            }
        }
        QCOMPARE(ui.actions.saveHttpLog->text(), QStringLiteral("Save HTTP Log"));
        QCOMPARE(ui.actions.exit->text(), QStringLiteral("E&xit"));
        QCOMPARE(ui.actions.saveHar->text(), QStringLiteral("Save HTTP &Archive (HAR)..."));
        QCOMPARE(ui.actions.saveLinkReport->text(), QStringLiteral("Save Link Check &Report..."));
        QCOMPARE(ui.actions.checkLinks->text(), QStringLiteral("Check &Links"));
        QCOMPARE(ui.actions.checkLinks->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QCOMPARE(ui.actions.saveHar->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    }

    // With the fonts ./run installs, every caption fits at the starting size.
    void captionsShowWholeAtTheStartingSize() {
        for (const PaneToolbar *bar : m_f->form->findChildren<PaneToolbar *>()) {
            for (const QToolButton *b : bar->findChildren<QToolButton *>()) {
                // Only buttons with their text under the icon are measured; the others don't lay
                // out a caption this way.
                if (b->toolButtonStyle() != Qt::ToolButtonTextUnderIcon)
                    continue;
                // The text has to leave 6 pixels of the button's width free: a caption 60 pixels
                // wide needs a button of at least 66.
                QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 6,
                         qPrintable(b->text()));
            }
        }
        m_f->form->setMode(TForm1::BrowserModeTab);
        // The tabs get their final places only when the layout has run after the mode switch.
        QCoreApplication::processEvents();
        QTabBar *tabs = m_f->form->ui().resultTabs->tabBar();
        const QRect last = tabs->tabRect(tabs->count() - 1);
        // If the last tab ends inside the bar, all tabs before it do too, and the bar needs no
        // scrolling.
        QVERIFY2(last.right() <= tabs->width(),
                 qPrintable(QStringLiteral("%1 > %2, tabs %3")
                                .arg(last.right())
                                .arg(tabs->width())
                                .arg(m_f->form->ui().resultTabs->width())));
        // Fitting in the bar could also be reached by squeezing the tabs, so each must be at least
        // as wide as its text.
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY(tabs->tabRect(i).width() >=
                    tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
    }

    // Throws the same way twice and changes only the Closing flag in between: the first error is
    // dropped without a message or an end, the second calls the terminator once.
    void errorsAreDroppedWhileRunningAndEndTheProgramWhenClosing() {
        FailingObject target;
        // The queue takes ownership of the event, so it must come from the heap. It is delivered
        // when QTRY_COMPARE runs the event loop.
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QTRY_COMPARE(target.handled, 1);
        QCOMPARE(m_terminations, 0);
        QVERIFY(m_f->dialogs.errors.isEmpty());

        // A failing command handler ends where it failed; what it changed stays changed.
        ErrorHandler::run([this] {
            m_f->form->flags().ProgressMaxSet = true;
            throw std::runtime_error("failed");
        });
        QVERIFY(m_f->form->flags().ProgressMaxSet);
        QCOMPARE(m_terminations, 0);

        // From here on an error counts as one during the close. The form itself stays open.
        m_f->form->flags().Closing = true;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QTRY_COMPARE(target.handled, 2);
        QCOMPARE(m_terminations, 1);
        // Taken back so that the form is destroyed in its ordinary running state.
        m_f->form->flags().Closing = false;
    }
};

int main(int argc, char **argv) {
    // The program's own application class is needed here, since a plain QApplication doesn't catch
    // what an event handler throws. It is created before the test object and outlives it, as
    // widgets need a living application.
    VantorelApplication app(argc, argv);
    MainWindowTest test;
    // Returns the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
