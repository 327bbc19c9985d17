#include "app/mainwindow.h"
#include "app/vantorelapplication.h"
#include "common/formfixture.h"
#include "text/programfolder.h"
#include "text/urlhistory.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/pointer.h"
#include "ui/statusoverlay.h"
#include "ui/textpane.h"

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

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class MainWindowTest final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FormFixture> m_f;
    int m_terminations = 0;

private Q_SLOTS:
    void init() {
        m_terminations = 0;
        ErrorHandler::setTerminator([this] { ++m_terminations; });
        m_f = std::make_unique<FormFixture>("b.example\nA.example\n");
        QVERIFY(m_f->exposed());
    }
    void cleanup() {
        m_f.reset();
        ErrorHandler::setTerminator({});
    }

    void startState() {
        QCOMPARE(m_f->form->windowTitle(), QStringLiteral("Vantorel Pro - v.1.0"));
        QCOMPARE(m_f->form->mode(), int(TForm1::HttpMode));
        QVERIFY(!m_f->form->ui().overlay->isVisible());
        QWidget *focus = m_f->form->focusWidget();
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
        m_f.reset();
        m_f = std::make_unique<FormFixture>();
        QVERIFY(m_f->exposed());
        QCOMPARE(m_f->form->history()->rowCount(), 0);
        QVERIFY(m_f->dialogs.errors.isEmpty());
        QCOMPARE(m_f->form->mode(), int(TForm1::HttpMode));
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
            m_f->go(a);
        QCOMPARE(m_f->form->history()->entries(), history);
        QCOMPARE(m_f->form->ui().httpCaption->text(), caption);
        // The address text itself is never touched by the history.
        QCOMPARE(m_f->form->ui().address->address(), addresses.constLast());
    }

    void goResetsWrapAndFlags() {
        m_f->form->ui().rawWrap->setChecked(true);
        m_f->form->ui().bodyWrap->setChecked(true);
        QVERIFY(m_f->form->ui().rawDocument->isWrapping());
        QVERIFY(m_f->form->ui().parsedBody->isWrapping());
        m_f->form->flags().ProgressMaxSet = true;
        m_f->form->flags().SkipBodyCapture = true;
        m_f->go("file:///z");
        QVERIFY(!m_f->form->ui().rawWrap->isChecked());
        QVERIFY(!m_f->form->ui().bodyWrap->isChecked());
        QVERIFY(!m_f->form->ui().rawDocument->isWrapping());
        QVERIFY(!m_f->form->ui().parsedBody->isWrapping());
        QVERIFY(!m_f->form->flags().ProgressMaxSet);
        QVERIFY(!m_f->form->flags().SkipBodyCapture);
        QCOMPARE(Pointer::current(), Pointer::Shape::Arrow);
    }

    void fileButton() {
        m_f->dialogs.fileAnswers.enqueue(QString());
        m_f->form->fileButtonClicked();
        QCOMPARE(m_f->form->ui().address->address(), QByteArray());
        QCOMPARE(m_f->form->history()->rowCount(), 2);

        m_f->dialogs.fileAnswers.enqueue(QStringLiteral("/tmp/some page.html"));
        ErrorHandler::run([this] { m_f->form->fileButtonClicked(); });
        QCOMPARE(m_f->form->ui().address->address(), QByteArray("file:///tmp/some page.html"));
        QVERIFY(m_f->form->history()->entries().contains("file:///tmp/some page.html"));
        QCOMPARE(m_f->form->openDialog().lastName, QStringLiteral("/tmp/some page.html"));
    }

    void clearHistory() {
        m_f->form->ui().address->setAddress("typed");
        m_f->dialogs.confirmAnswers.enqueue(false);
        m_f->form->clearHistoryClicked();
        QCOMPARE(m_f->form->history()->rowCount(), 2);
        m_f->dialogs.confirmAnswers.enqueue(true);
        m_f->form->clearHistoryClicked();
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
        Pointer::set(Pointer::Shape::Waiting);
        QVERIFY(m_f->form->close());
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
        m_f->go("file:///kept");
        m_f->form->close();
        QCOMPARE(m_f->dialogs.errors.size(), 1);
        QVERIFY(m_f->dialogs.errors.constFirst().contains(QStringLiteral("url_list.cfg")));
        QCOMPARE(m_terminations, 1);
    }

    void errorsAreDroppedWhileRunningAndEndTheProgramWhenClosing() {
        FailingObject target;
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

        m_f->form->flags().Closing = true;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QTRY_COMPARE(target.handled, 2);
        QCOMPARE(m_terminations, 1);
        m_f->form->flags().Closing = false;
    }
};

int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
