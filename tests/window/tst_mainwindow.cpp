#include "app/addressbox.h"
#include "app/errorhandler.h"
#include "app/mainwindow.h"
#include "app/pointer.h"
#include "app/statusoverlay.h"
#include "app/textpane.h"
#include "app/vantorelapplication.h"
#include "common/testservices.h"
#include "text/programfolder.h"
#include "text/urlhistory.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

using Lines = QList<QByteArray>;

namespace {

// Throws from its event handler, like a failing handler of the program.
class FailingObject final : public QObject {
public:
    int handled = 0;
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User) {
            ++handled;
            throw std::runtime_error("handler failed");
        }
        return QObject::event(e);
    }
};

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class MainWindowTest final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDialogService> m_dialogs;
    std::unique_ptr<RecordingShellService> m_shell;
    std::unique_ptr<TForm1> m_form;
    int m_terminations = 0;

    void go(const QByteArray &address) {
        // As the Go! button runs it: a failed fetch ends at the error handler.
        m_form->Url()->setAddress(address);
        ErrorHandler::run([this] { m_form->BitBtn2Click(); });
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        ProgramFolder::setOverride(m_dir->path());
        writeFile(m_dir->filePath(QStringLiteral("url_list.cfg")), "b.example\nA.example\n");
        m_dialogs = std::make_unique<RecordingDialogService>();
        m_shell = std::make_unique<RecordingShellService>();
        m_form = std::make_unique<TForm1>(*m_dialogs, *m_shell);
        m_terminations = 0;
        ErrorHandler::setTerminator([this] { ++m_terminations; });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup() {
        m_form.reset();
        ErrorHandler::setTerminator({});
        ProgramFolder::setOverride(QString());
    }

    void startState() {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Vantorel Pro - v.1.0"));
        QCOMPARE(m_form->mode(), int(TForm1::HttpMode));
        QVERIFY(!m_form->VrBlotter1()->isVisible());
        QWidget *focus = m_form->focusWidget();
        QVERIFY(focus == m_form->Url() || m_form->Url()->isAncestorOf(focus));
        QCOMPARE(m_form->Url()->currentText(), QString());
        QCOMPARE(m_form->history()->entries(), (Lines{"A.example", "b.example"}));
        QVERIFY(m_form->action(QStringLiteral("SelectAll1"))->isEnabled());        // Browser Parsed
        QVERIFY(!m_form->action(QStringLiteral("CopytoClipboard1"))->isEnabled()); // Page Source
        for (TextPane *p :
             {m_form->SynEdit6(), m_form->SynEdit4(), m_form->Memo1(), m_form->SynEdit5()})
            QVERIFY(!p->holdsText());
        const MainFlags &f = m_form->flags();
        QVERIFY(!f.ProgressMaxSet && !f.SkipBodyCapture && !f.Closing);
    }

    void startWithoutHistoryFile() {
        m_form.reset();
        QFile::remove(m_dir->filePath(QStringLiteral("url_list.cfg")));
        m_form = std::make_unique<TForm1>(*m_dialogs, *m_shell);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->history()->rowCount(), 0);
        QVERIFY(m_dialogs->errors.isEmpty());
        QCOMPARE(m_form->mode(), int(TForm1::HttpMode));
    }

    // Addresses without a host part fail at once in HTTP mode, so Go! runs without a network.
    void goRecordsTheAddress_data() {
        QTest::addColumn<QList<QByteArray>>("addresses");
        QTest::addColumn<Lines>("history");
        QTest::addColumn<QString>("caption");
        QTest::newRow("blank does nothing") << Lines{" \t "} << Lines{"A.example", "b.example"}
                                            << QStringLiteral("HTML Page Download: ");
        QTest::newRow("blanks kept")
            << Lines{"  file:///x  "} << Lines{"  file:///x  ", "A.example", "b.example"}
            << QStringLiteral("  file:///x  ");
        QTest::newRow("same twice, one entry")
            << Lines{"file:///y", "file:///y"} << Lines{"A.example", "b.example", "file:///y"}
            << QStringLiteral("file:///y");
        QTest::newRow("other case, second entry")
            << Lines{"a.example", "A.example"} << Lines{"A.example", "a.example", "b.example"}
            << QStringLiteral("A.example");
        QTest::newRow("password not shown")
            << Lines{"u:pw@/x"} << Lines{"A.example", "b.example", "u:pw@/x"}
            << QStringLiteral("u:****@/x");
    }

    void goRecordsTheAddress() {
        QFETCH(QList<QByteArray>, addresses);
        QFETCH(Lines, history);
        QFETCH(QString, caption);
        for (const QByteArray &a : addresses)
            go(a);
        QCOMPARE(m_form->history()->entries(), history);
        QCOMPARE(m_form->Label4()->text(), caption);
        // The address text itself is never touched by the history.
        QCOMPARE(m_form->Url()->address(), addresses.constLast());
    }

    void goResetsWrapAndFlags() {
        m_form->CheckBox1()->setChecked(true);
        m_form->CheckBox2()->setChecked(true);
        QVERIFY(m_form->SynEdit6()->isWrapping());
        QVERIFY(m_form->Memo1()->isWrapping());
        m_form->flags().ProgressMaxSet = true;
        m_form->flags().SkipBodyCapture = true;
        go("file:///z");
        QVERIFY(!m_form->CheckBox1()->isChecked());
        QVERIFY(!m_form->CheckBox2()->isChecked());
        QVERIFY(!m_form->SynEdit6()->isWrapping());
        QVERIFY(!m_form->Memo1()->isWrapping());
        QVERIFY(!m_form->flags().ProgressMaxSet);
        QVERIFY(!m_form->flags().SkipBodyCapture);
        QCOMPARE(Pointer::current(), Pointer::Shape::Arrow);
    }

    void fileButton() {
        m_dialogs->fileAnswers.enqueue(QString());
        m_form->SpeedButton3Click();
        QCOMPARE(m_form->Url()->address(), QByteArray());
        QCOMPARE(m_form->history()->rowCount(), 2);

        m_dialogs->fileAnswers.enqueue(QStringLiteral("/tmp/some page.html"));
        ErrorHandler::run([this] { m_form->SpeedButton3Click(); });
        QCOMPARE(m_form->Url()->address(), QByteArray("file:///tmp/some page.html"));
        QVERIFY(m_form->history()->entries().contains("file:///tmp/some page.html"));
        QCOMPARE(m_form->OpenDialog1().lastName, QStringLiteral("/tmp/some page.html"));
    }

    void clearHistory() {
        m_form->Url()->setAddress("typed");
        m_dialogs->confirmAnswers.enqueue(false);
        m_form->ClearURLHistory1Click();
        QCOMPARE(m_form->history()->rowCount(), 2);
        m_dialogs->confirmAnswers.enqueue(true);
        m_form->ClearURLHistory1Click();
        QCOMPARE(m_dialogs->confirmations,
                 QStringList(2, QStringLiteral("Do you really want to clear URL history list?")));
        QCOMPARE(m_form->history()->rowCount(), 0);
        QCOMPARE(m_form->Url()->address(), QByteArray("typed"));
        // Nothing reaches the file before the close.
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("url_list.cfg"))),
                 QByteArray("b.example\nA.example\n"));
    }

    void closeWritesHistory() {
        go("file:///c");
        m_dialogs->confirmAnswers.enqueue(true);
        m_form->ClearURLHistory1Click();
        go("file:///after");
        go("http://user:secret@/p");
        Pointer::set(Pointer::Shape::Waiting);
        QVERIFY(m_form->close());
        QVERIFY(m_form->flags().Closing);
        QVERIFY(m_form->flags().SkipBodyCapture);
        QCOMPARE(Pointer::current(), Pointer::Shape::Arrow);
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("url_list.cfg"))),
                 QByteArray("file:///after\r\nhttp://user@/p\r\n"));
        QCOMPARE(m_terminations, 0);
    }

    void historyThatCannotBeWrittenIsNotLostSilently() {
        // The program folder disappears under the running program.
        ProgramFolder::setOverride(m_dir->filePath(QStringLiteral("gone")));
        go("file:///kept");
        m_form->close();
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY(m_dialogs->errors.constFirst().contains(QStringLiteral("url_list.cfg")));
        QCOMPARE(m_terminations, 1);
    }

    void errorsAreDroppedWhileRunningAndEndTheProgramWhenClosing() {
        FailingObject target;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QTRY_COMPARE(target.handled, 1);
        QCOMPARE(m_terminations, 0);
        QVERIFY(m_dialogs->errors.isEmpty());

        // A failing command handler ends where it failed; what it changed stays changed.
        ErrorHandler::run([this] {
            m_form->flags().ProgressMaxSet = true;
            throw std::runtime_error("failed");
        });
        QVERIFY(m_form->flags().ProgressMaxSet);
        QCOMPARE(m_terminations, 0);

        m_form->flags().Closing = true;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QTRY_COMPARE(target.handled, 2);
        QCOMPARE(m_terminations, 1);
        m_form->flags().Closing = false;
    }
};

int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
