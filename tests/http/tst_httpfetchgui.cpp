#include "app/addressbox.h"
#include "app/errorhandler.h"
#include "app/httpfetch.h"
#include "app/mainwindow.h"
#include "app/statusoverlay.h"
#include "app/textpane.h"
#include "app/vantorelapplication.h"
#include "common/testservices.h"
#include "http/httpcli.h"
#include "scriptedserver.h"
#include "text/programfolder.h"
#include "text/urlhistory.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Pieces = ScriptedServer::Pieces;

namespace {

template <size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

const QByteArray pageDocument = bytes("<b>\0\xc3(\r\n</b>");
const QByteArray page = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + pageDocument;

QList<QByteArray> pageLog(const QByteArray &address) {
    return {"HTTP/1.1 200 OK",
            "Content-Type: text/html",
            "--- HTTP Header Overall: ---",
            "    Document Name: p.htm",
            "    Document Location: " + address,
            "    DNS Result: 127.0.0.1",
            "    Content Type: text/html",
            "    Reason Phrase: OK",
            "*** Request Done (No Errors) "};
}

QByteArray addressOf(const ScriptedServer &server, const QByteArray &credentials = {}) {
    return "http://" + credentials + "127.0.0.1:" + QByteArray::number(server.port()) + "/p.htm";
}

} // namespace

class HttpFetchGuiTest final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDialogService> m_dialogs;
    std::unique_ptr<RecordingShellService> m_shell;
    std::unique_ptr<TForm1> m_form;

    THttpCli *client() const { return m_form->httpFetch()->HttpCli1(); }

    void go(const QByteArray &address) {
        // As the Go! button runs it: a failed fetch ends at the error handler.
        m_form->Url()->setAddress(address);
        ErrorHandler::run([this] { m_form->BitBtn2Click(); });
    }

    // Runs `step` as a user's action once the first document piece has arrived.
    void onFirstPiece(std::function<void()> step) {
        auto fired = std::make_shared<bool>(false);
        connect(client(), &THttpCli::OnDocData, m_form.get(), [this, fired, step] {
            if (*fired)
                return;
            *fired = true;
            QTimer::singleShot(0, m_form.get(), [step] { ErrorHandler::run(step); });
        });
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        ProgramFolder::setOverride(m_dir->path());
        m_dialogs = std::make_unique<RecordingDialogService>();
        m_shell = std::make_unique<RecordingShellService>();
        m_form = std::make_unique<TForm1>(*m_dialogs, *m_shell);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->setMode(TForm1::HttpMode);
    }
    void cleanup() {
        m_form.reset();
        ProgramFolder::setOverride(QString());
    }

    void goFillsBothPanes() {
        ScriptedServer server({page}, Pieces::SplitInCrLf);
        const QByteArray address = addressOf(server);
        go(address);

        QCOMPARE(m_form->SynEdit4()->listLines(), pageLog(address));
        QCOMPARE(m_form->SynEdit6()->bytes(), pageDocument);
        // The view holds every byte, NUL and the broken UTF-8 sequence included.
        QCOMPARE(m_form->SynEdit6()->length(), int(pageDocument.size()));
        QVERIFY(m_form->VrBlotter1()->isHidden());
        QVERIFY(m_form->history()->entries().contains(address));
    }

    void cancelMidDocument() {
        ScriptedServer server({page.left(page.size() - 5)}, Pieces::Whole);
        server.setKeepOpen(true);
        const QByteArray address = addressOf(server, "me:pw@");
        QString overlayAddress;
        onFirstPiece([&] {
            overlayAddress = m_form->VrBlotter1()->Label2()->text();
            m_form->SpeedButton1()->click();
        });
        go(address);

        QCOMPARE(overlayAddress,
                 QStringLiteral("http://me:****@127.0.0.1:%1/p.htm").arg(server.port()));
        QList<QByteArray> log = pageLog(address);
        log.last() = "*** Request Error #3";
        log[4] = "    Document Location: " + addressOf(server, "me:****@");
        QCOMPARE(m_form->SynEdit4()->listLines(), log);
        QCOMPARE(m_form->SynEdit6()->bytes(), pageDocument.left(pageDocument.size() - 5));
        QVERIFY(m_form->VrBlotter1()->isHidden());
        QVERIFY(!client()->busy());
    }

    void goDuringFetchAbortsItFirst() {
        ScriptedServer first({page.left(page.size() - 5)}, Pieces::Whole);
        first.setKeepOpen(true);
        ScriptedServer second({page}, Pieces::Whole);
        const QByteArray secondAddress = addressOf(second);
        QSignalSpy done(client(), &THttpCli::OnRequestDone);
        onFirstPiece([&] {
            m_form->Url()->setAddress(secondAddress);
            m_form->goButton()->click();
        });
        go(addressOf(first));

        QCOMPARE(done.size(), 2);
        QCOMPARE(done.at(0).at(1).value<quint16>(), quint16(3));
        QCOMPARE(done.at(1).at(1).value<quint16>(), quint16(0));
        // The nested fetch emptied the panes before it ran.
        QCOMPARE(m_form->SynEdit4()->listLines(), pageLog(secondAddress));
        QCOMPARE(m_form->SynEdit6()->bytes(), pageDocument);
        QVERIFY(m_form->VrBlotter1()->isHidden());
        QCOMPARE(first.requests().size(), 1);
        QCOMPARE(second.requests().size(), 1);
    }
};

int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    HttpFetchGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_httpfetchgui.moc"
