#include "app/browsermode.h"
#include "app/listpage.h"
#include "app/mainwindow.h"
#include "app/mainwindowui.h"
#include "app/scriptchangesmode.h"
#include "app/scriptmarksmode.h"
#include "app/scriptsmode.h"
#include "browser/browserpage.h"
#include "browser/certificatetrust.h"
#include "browser/htmleditcontrol.h"
#include "browser/pagedialogboxes.h"
#include "browser/pagedialoghost.h"
#include "browser/scriptresultreader.h"
#include "browser/servedpagereader.h"
#include "browser/webbrowser.h"
#include "common/testservices.h"
#include "engine/chromiumbinary.h"
#include "engine/engine.h"
#include "http/requestprofiles.h"
#include "http/testtls.h"
#include "loopbackserver.h"
#include "text/programfolder.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/findingsbox.h"
#include "ui/findingsmodel.h"
#include "ui/gradientprogressbar.h"
#include "ui/statusoverlay.h"
#include "ui/summaryline.h"
#include "ui/textpane.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslKey>
#include <QSslServer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <csignal>
#include <memory>

using Lines = QList<QByteArray>;
using Pairs = QList<QPair<QByteArray, QByteArray>>;

namespace {

constexpr int loadTimeout = 30000;

const QString noSuchPage = QStringLiteral(
    "There is no such page in the net. <About:blank> is just one empty page page. Enter URL in the "
    "box above to proceed... ");
const QString cannotOpen = QStringLiteral(
    "Can not open this page. Possible cause: spelling error, page doesn't exist or is currently "
    "unavailable! Hint: Try to load this page in <HTTP> mode for more info on this problem.");

QString dataFolder() {
    return QStringLiteral(VANTOREL_TEST_DATA "/browser");
}
QByteArray fileUrl(const char *name) {
    return QUrl::fromLocalFile(dataFolder() + QLatin1Char('/') + QLatin1String(name))
        .toString()
        .toUtf8();
}

// Answers a page's boxes as the test says and records what was asked.
class AnsweringPageDialogs final : public PageDialogHost {
public:
    QList<Request> requests;
    bool stopWhenOffered = false;

    Answer ask(const Request &request) override {
        requests.append(request);
        Answer answer;
        answer.accepted = true;
        answer.value = QStringLiteral("typed");
        answer.stopDialogs = stopWhenOffered && request.offerStop;
        return answer;
    }
    void dismissAll() override {}
};

} // namespace

#define LOAD(address)                                                                              \
    do {                                                                                           \
        load(address);                                                                             \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// One main window and one engine serve every case: the engine's start is the slow part.
class BrowserModeTest final : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingDialogService> m_dialogs;
    std::unique_ptr<RecordingShellService> m_shell;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<LoopbackServer> m_server;
    // Hands out a certificate no one has signed.
    std::unique_ptr<QSslServer> m_untrusted;
    int m_terminations = 0;

    BrowserMode *mode() const { return m_form->browserMode(); }
    WebBrowser *browser() const { return mode()->browser(); }

    void type(const QByteArray &address) { m_form->ui().address->setAddress(address); }

    // Go! in browser mode, then waits until both the lists and the body are in.
    void load(const QByteArray &address) {
        QSignalSpy lists(mode(), &BrowserMode::extractionDone);
        QSignalSpy body(mode()->editControl(), &HtmlEditControl::DocumentComplete);
        type(address);
        m_form->goClicked();
        QTRY_VERIFY_WITH_TIMEOUT(lists.count() >= 1 && body.count() >= 1, loadTimeout);
        m_form->ui().parsedBody->flush();
    }

    void fillLists() {
        for (TextPane *list : {m_form->ui().hyperlinks, m_form->ui().emailLinks,
                               m_form->ui().images, m_form->ui().metas, m_form->ui().linkedFiles})
            list->setListLines({"old line"});
        m_form->ui().parsedBody->setBytes("old body");
    }

    // Clicks on a list line the way a user does, on its second character.
    void clickLine(TextPane *list, int line) {
        list->flush();
        const long pos = list->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line - 1);
        const int x = int(list->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, pos));
        const int y = int(list->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0L, pos));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x + 10, y + 5));
    }

    static QString selectedLine(TextPane *list) { return list->selectedText().trimmed(); }

    // The editing control's load of an address the browser does not hold, held at the server:
    // a body capture that is still busy after the lists came.
    void holdBodyCapture() {
        const QByteArray path = "/plain.html";
        m_server->holdRequest(path, m_server->requests(path) + 1);
        // As a document's completion starts a capture: the overlay is up until the body came.
        m_form->ui().overlay->showWork(QStringLiteral("Analyse Page..."), QString());
        mode()->editControl()->LoadURL(m_server->url(QString::fromUtf8(path.mid(1))));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(path) >= 1 && mode()->editControlBusy(),
                                 loadTimeout);
    }

    // What a load that did not end has got to, for the failure's message.
    QString loadState(int lists) {
        return QStringLiteral("lists %1, body capture %2, overlay %3, address %4, errors %5")
            .arg(lists)
            .arg(mode()->editControlBusy() ? QStringLiteral("busy") : QStringLiteral("idle"))
            .arg(m_form->ui().overlay->isVisible() ? QStringLiteral("up") : QStringLiteral("down"))
            .arg(browser()->LocationURL(), m_dialogs->errors.join(QLatin1String(" | ")));
    }

    // Ends every renderer of the engine at once with SIGKILL, as the system does to a process out
    // of memory (the protocol names no renderer's pid, and it will not end a renderer with a
    // navigation pending). Read from /proc: the engine's processes with --type=renderer.
    static void killRenderers() {
        const qint64 engine = Engine::instance()->processId();
        QHash<qint64, qint64> parents;
        QList<qint64> renderers;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!ok || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            parents.insert(pid,
                           line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong());
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--type=renderer"))
                renderers.append(pid);
        }
        for (const qint64 pid : renderers) {
            for (qint64 up = parents.value(pid); up > 1; up = parents.value(up)) {
                if (up == engine) {
                    ::kill(pid_t(pid), SIGKILL);
                    break;
                }
            }
        }
    }

private Q_SLOTS:
    // HTTP mode's browser request sends the User-Agent that browser mode's engine sends, read
    // from the installed Chromium as the program reads it.
    void browserRequestAgent() {
        RequestProfiles::setBrowserAgentSource(
            [] { return ChromiumBinary::find().userAgent().toLatin1(); });
        LOAD(m_server->url(QStringLiteral("plain.html")).toUtf8());
        QJsonValue agent;
        browser()->page()->runJavaScript(QStringLiteral("navigator.userAgent"), this,
                                         [&agent](const QJsonValue &v) { agent = v; });
        QTRY_VERIFY_WITH_TIMEOUT(agent.isString(), loadTimeout);
        QCOMPARE(agent.toString().toLatin1(), RequestProfiles::browserAgent());
        // Nor do its client hints tell of a headless browser (the headless shell's own do).
        QJsonValue brands;
        browser()->page()->runJavaScript(
            QStringLiteral("navigator.userAgentData.brands.map(b => b.brand).join()"), this,
            [&brands](const QJsonValue &v) { brands = v; });
        QTRY_VERIFY_WITH_TIMEOUT(brands.isString(), loadTimeout);
        QVERIFY2(brands.toString().contains(QLatin1String("Chromium")) &&
                     !brands.toString().contains(QLatin1String("Headless")),
                 qPrintable(brands.toString()));
    }
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        ProgramFolder::setOverride(m_dir.path() + QLatin1Char('/'));
        ErrorHandler::setTerminator([this] { ++m_terminations; });
        m_dialogs = std::make_unique<RecordingDialogService>();
        m_shell = std::make_unique<RecordingShellService>();
        m_form = std::make_unique<TForm1>(*m_dialogs, *m_shell);
        m_form->resize(900, 700);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->setMode(TForm1::BrowserModeTab);
        m_server = std::make_unique<LoopbackServer>(dataFolder());
        QFile cert(dataFolder() + QStringLiteral("/untrusted.crt"));
        QFile key(dataFolder() + QStringLiteral("/untrusted.key"));
        QVERIFY(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(&cert));
        tls.setPrivateKey(QSslKey(&key, QSsl::Rsa));
        m_untrusted = std::make_unique<QSslServer>();
        m_untrusted->setSslConfiguration(tls);
        QVERIFY(m_untrusted->listen(QHostAddress::LocalHost, 0));
        QVERIFY(!browser()->hasEngine()); // nothing has needed the engine yet
    }

    void cleanupTestCase() {
        m_form.reset();
        ErrorHandler::setTerminator({});
        ProgramFolder::setOverride(QString());
    }

    void init() { m_dialogs->errors.clear(); }

    // The overlay never shows a password typed into the address, in either of its texts.
    void overlayMasksThePassword() {
        const QByteArray address = m_server->url(QStringLiteral("secret.html"))
                                       .toUtf8()
                                       .replace("http://", "http://user:pw4711@");
        QStringList shown;
        QMetaObject::Connection watch =
            connect(browser(), &WebBrowser::DocumentComplete, this, [this, &shown] {
                shown.append(m_form->ui().overlay->statusLabel()->text() + QLatin1Char(' ') +
                             m_form->ui().overlay->addressLabel()->text());
            });
        type(address);
        m_form->goClicked();
        shown.prepend(m_form->ui().overlay->statusLabel()->text() + QLatin1Char(' ') +
                      m_form->ui().overlay->addressLabel()->text());
        QSignalSpy lists(mode(), &BrowserMode::extractionDone);
        QTRY_VERIFY_WITH_TIMEOUT(lists.count() >= 1, loadTimeout);
        disconnect(watch);
        const QString masked =
            QString::fromUtf8(address).replace(QStringLiteral("pw4711"), QStringLiteral("****"));
        QCOMPARE(shown.constFirst(), QStringLiteral("Loading Page... ") + masked);
        QCOMPARE(shown.constLast(), QStringLiteral("Analyse Page... ") + masked);
        QTRY_VERIFY_WITH_TIMEOUT(!mode()->editControlBusy(), loadTimeout);
    }

    void extractsElementLists() {
        LOAD(fileUrl("lists.html"));
        const QByteArray folder = fileUrl("");
        QCOMPARE(
            m_form->ui().hyperlinks->listLines(),
            (Lines{"http://example.org/page.htm", "", "mailto:someone@example.org",
                   "http://example.org/form?to=MailTo:x@example.org", "mailto:BOSS@EXAMPLE.ORG"}));
        QCOMPARE(
            m_form->ui().emailLinks->listLines(),
            (Lines{"mailto:someone@example.org", "mailto:someone@example.org",
                   "http://example.org/form?to=MailTo:x@example.org", "mailto:BOSS@EXAMPLE.ORG"}));
        QCOMPARE(m_form->ui().images->listLines(),
                 (Lines{"http://example.org/a.png", "http://example.org/b.png",
                        "http://example.org/c.png"}));
        QCOMPARE(mode()->imageTable(), (Pairs{{"http://example.org/a.png", "first alt"},
                                              {"http://example.org/b.png", ""},
                                              {"http://example.org/c.png", "caf\xC3\xA9 & more"}}));
        QCOMPARE(m_form->ui().metas->listLines(),
                 (Lines{"<META name=\"\" content=\"text/html; charset=utf-8\">",
                        "<META name=\"description\" content=\"A \"quoted\" page\">"}));
        QCOMPARE(m_form->ui().linkedFiles->listLines(),
                 (Lines{folder + "style.css", folder + "icons/site.ico"}));
        QVERIFY(m_form->ui().parsedBody->bytes().startsWith("<body>"));
        QVERIFY(!m_form->ui().overlay->isVisible());
        QVERIFY(m_form->flags().ProgressMaxSet);
        QCOMPARE(m_form->ui().overlay->progressBar()->maximum(), 100);
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    // Runs on the lists of the page above.
    void clickMarksLine_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("alt");
        QTest::newRow("hyperlink") << "SynEdit5" << 3 << QString();
        QTest::newRow("e-mail") << "SynEdit8" << 4 << QString();
        QTest::newRow("META") << "SynEdit11" << 2 << QString();
        QTest::newRow("LINK") << "SynEdit12" << 1 << QString();
        QTest::newRow("image 3") << "SynEdit13" << 3 << QStringLiteral("caf\u00e9 & more");
        QTest::newRow("image 1") << "SynEdit13" << 1 << QStringLiteral("first alt");
        QTest::newRow("image with empty alt") << "SynEdit13" << 2 << QString();
    }
    void clickMarksLine() {
        QFETCH(QString, list);
        QFETCH(int, line);
        QFETCH(QString, alt);
        auto *pane = m_form->findChild<TextPane *>(list);
        QVERIFY(pane);
        m_form->ui().altText->setPlainText(QStringLiteral("typed by the user"));
        m_form->ui().resultTabs->setCurrentWidget(pane->parentWidget());
        clickLine(pane, line);
        const QString expected = QString::fromUtf8(pane->listLines().at(line - 1));
        QTRY_COMPARE(selectedLine(pane), expected);
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        pane->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        QCOMPARE(lineFrom, line - 1);
        QCOMPARE(indexFrom, 0);
        const QString memo2 = m_form->ui().altText->toPlainText();
        QCOMPARE(memo2,
                 list == QLatin1String("SynEdit13") ? alt : QStringLiteral("typed by the user"));
    }

    void existingSelectionStays() {
        TextPane *images = m_form->ui().images;
        images->flush();
        images->setSelection(0, 2, 1, 3); // as dragged by the user
        m_form->ui().altText->setPlainText(QStringLiteral("kept"));
        mode()->imageListClicked();
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        images->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        QCOMPARE((QList<int>{lineFrom, indexFrom, lineTo, indexTo}), (QList<int>{0, 2, 1, 3}));
        QCOMPARE(m_form->ui().altText->toPlainText(), QStringLiteral("kept"));
    }

    void capturesParsedBody() {
        LOAD(fileUrl("body.html"));
        QCOMPARE(m_form->ui().parsedBody->bytes(),
                 QByteArray("<body id=\"b\"><p>Caf\xC3\xA9 <b>bold</b></p><b>\n\n</b></body>"));
    }

    // A body of more than one piece of the script result reader reaches the pane exactly, and
    // the pane's view takes it in a document built off the window's thread.
    void largeBodyBuiltAside() {
        TextPane *body = m_form->ui().parsedBody;
        body->setBytes("old body");
        body->flush();
        const long before = body->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
        LOAD(m_server->url(QStringLiteral("bigbody.html")).toUtf8());
        QString text;
        for (int i = 0; text.size() < 1200000; ++i)
            text += QStringLiteral("caf\u00e9 \U0001F600 %1\n").arg(i);
        const QByteArray held = "<noscript>" + text.toUtf8() + "</noscript>";
        QVERIFY(body->bytes().startsWith("<body><script>"));
        QVERIFY(body->bytes().endsWith(held + "</body>"));
        QVERIFY(body->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER) != before);
        const int length = int(body->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        QVERIFY(body->QsciScintilla::bytes(0, length).chopped(1) == body->bytes());
    }

    // The editing page lies in the browser's rectangle: its scripts see the same window size.
    void editingPageSeesTheBrowsersWindow() {
        LOAD(fileUrl("viewport.html"));
        const QByteArray link = m_form->ui().hyperlinks->listLines().value(0);
        const QByteArray size = link.mid(link.lastIndexOf('/') + 1).trimmed();
        QVERIFY2(size.startsWith("size-") && !size.contains("-0x") && !size.endsWith("x0"),
                 size.constData());
        QVERIFY2(m_form->ui().parsedBody->bytes().contains('"' + size + '"'), size.constData());
    }

    void pageWithoutElements() {
        fillLists();
        LOAD(fileUrl("plain.html"));
        for (TextPane *list : {m_form->ui().hyperlinks, m_form->ui().emailLinks,
                               m_form->ui().images, m_form->ui().metas, m_form->ui().linkedFiles})
            QVERIFY2(list->listLines().isEmpty(), qPrintable(list->objectName()));
        QVERIFY(mode()->imageTable().isEmpty());
        // A click in the empty image list empties the alt text box.
        m_form->ui().altText->setPlainText(QStringLiteral("earlier alt"));
        mode()->imageListClicked();
        QCOMPARE(m_form->ui().altText->toPlainText(), QString());
    }

    // Only the top-level document is read, not the documents of its frames.
    void framesPage() {
        LOAD(fileUrl("frames.html"));
        QCOMPARE(m_form->ui().hyperlinks->listLines(), Lines{});
        QCOMPARE(m_form->ui().images->listLines(), Lines{});
        QCOMPARE(m_form->ui().metas->listLines(),
                 Lines{"<META name=\"top\" content=\"frameset\">"});
    }

    void tamperedDomMethods() {
        LOAD(fileUrl("tamper.html"));
        QCOMPARE(m_form->ui().hyperlinks->listLines(),
                 (Lines{"http://example.org/one", "http://example.org/two"}));
        QCOMPARE(mode()->imageTable(), (Pairs{{"http://example.org/kept.png", "kept alt"}}));
        QCOMPARE(m_form->ui().metas->listLines(), Lines{"<META name=\"kept\" content=\"yes\">"});
        QCOMPARE(m_form->ui().linkedFiles->listLines(), Lines{fileUrl("kept.css")});
    }

    // A script's window.open is refused before it reaches the program; a user's click on a link
    // with a target asks and gets no window.
    void newWindowsRefused() {
        QSignalSpy requests(browser(), &WebBrowser::NewWindow2);
        const int windows = QApplication::topLevelWidgets().size();
        LOAD(fileUrl("popup.html"));
        QCOMPARE(requests.count(), 0);
        QWidget *view = browser()->view();
        QVERIFY(view);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, loadTimeout);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QCOMPARE(browser()->LocationURL().toUtf8(), fileUrl("popup.html"));
        QCOMPARE(m_form->ui().hyperlinks->listLines(), Lines{fileUrl("plain.html")});
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    // The page asks three alerts, a confirm and a prompt per load and links to the answers; from
    // the second box on the user may stop the rest of that load's boxes, which are then answered
    // as dismissed.
    void pageDialogs_data() {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("answered") << false << 5 << QByteArray("confirm=true,prompt=typed");
        QTest::newRow("stopped at the second")
            << true << 2 << QByteArray("confirm=false,prompt=null");
    }
    void pageDialogs() {
        QFETCH(bool, stop);
        QFETCH(int, shown);
        QFETCH(QByteArray, result);
        AnsweringPageDialogs host;
        host.stopWhenOffered = stop;
        browser()->setPageDialogs(&host);
        const auto restore = qScopeGuard(
            [this] { browser()->setPageDialogs(m_form->findChild<PageDialogBoxes *>()); });
        const QByteArray address = m_server->url(QStringLiteral("dialogs.html")).toUtf8();
        // A new load of the same page starts counting again.
        for (int round = 1; round <= 2; ++round) {
            LOAD(address);
            // The browser's document holds the answers (the hidden editing page's boxes are
            // dismissed unseen, so its body does not).
            QCOMPARE(m_form->ui().hyperlinks->listLines(), Lines{"http://example.org/?" + result});
            QCOMPARE(host.requests.size(), shown * round);
        }
        const QString title = QStringLiteral("The page at %1 says").arg(QString::fromUtf8(address));
        for (int i = 0; i < host.requests.size(); ++i) {
            QCOMPARE(host.requests.at(i).title, title);
            QCOMPARE(host.requests.at(i).offerStop, i % shown != 0);
        }
        QCOMPARE(host.requests.at(0).text, QStringLiteral("alert 1"));
        if (!stop) {
            QCOMPARE(host.requests.at(3).kind, PageDialogHost::Kind::Confirm);
            QCOMPARE(host.requests.at(4).kind, PageDialogHost::Kind::Prompt);
            QCOMPARE(host.requests.at(4).value, QStringLiteral("default"));
        }
    }

    void aboutBlank_data() {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("refused");
        QTest::newRow("as is") << QByteArray("about:blank") << true;
        QTest::newRow("capitals") << QByteArray("ABOUT:Blank") << true;
        QTest::newRow("blank in front") << QByteArray(" about:blank") << false;
    }
    void aboutBlank() {
        QFETCH(QByteArray, address);
        QFETCH(bool, refused);
        fillLists();
        if (refused) {
            QSignalSpy begins(browser(), &WebBrowser::DownloadBegin);
            type(address);
            m_form->goClicked();
            QCOMPARE(m_dialogs->errors, QStringList{noSuchPage});
            QCOMPARE(m_form->ui().hyperlinks->listLines(), Lines{});
            QCOMPARE(m_form->ui().emailLinks->listLines(), Lines{});
            QCOMPARE(m_form->ui().images->listLines(), Lines{"old line"});
            QCOMPARE(m_form->ui().metas->listLines(), Lines{"old line"});
            QCOMPARE(m_form->ui().parsedBody->bytes(), QByteArray());
            QVERIFY(!begins.wait(200));
        } else {
            LOAD(address);
            QVERIFY(m_dialogs->errors.isEmpty());
            QCOMPARE(browser()->LocationURL(), QStringLiteral("about:blank"));
            QCOMPARE(m_form->ui().parsedBody->bytes(), QByteArray("<body></body>"));
            QCOMPARE(m_form->ui().images->listLines(), Lines{});
        }
    }

    void navigationError_data() {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("message");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QByteArray refused =
            QByteArrayLiteral("http://127.0.0.1:") + QByteArray::number(closed.serverPort()) + "/";
        closed.close();
        QTest::newRow("refused connection") << refused << cannotOpen;
        QTest::newRow("HTTP 404") << m_server->url(QStringLiteral("missing.html")).toUtf8()
                                  << cannotOpen;
        // The engine's reason, not the text for a page that is not there.
        QTest::newRow("untrusted certificate")
            << QByteArrayLiteral("https://127.0.0.1:") +
                   QByteArray::number(m_untrusted->serverPort()) + "/"
            << QStringLiteral("Can not open this page: the server's certificate is not accepted. "
                              "Server's certificate is not trusted. "
                              "(net::ERR_CERT_AUTHORITY_INVALID)");
    }
    void navigationError() {
        QFETCH(QByteArray, address);
        QFETCH(QString, message);
        fillLists();
        QStringList events;
        auto record = [&events](const char *name) {
            return [&events, name] {
                events.append(QLatin1String(name));
            };
        };
        QObject context;
        connect(browser(), &WebBrowser::DownloadBegin, &context, record("begin"));
        connect(browser(), &WebBrowser::DownloadComplete, &context, record("complete"));
        connect(browser(), &WebBrowser::NavigateError, &context, record("error"));
        connect(browser(), &WebBrowser::DocumentComplete, &context, record("document"));
        // Behind the refusal box the preview is blank, not the engine's error page.
        bool previewShownAtError = true;
        connect(browser(), &WebBrowser::NavigateError, &context,
                [&] { previewShownAtError = browser()->view()->isVisible(); });
        QSignalSpy body(mode()->editControl(), &HtmlEditControl::DocumentComplete);
        type(address);
        m_form->goClicked();
        QTRY_VERIFY_WITH_TIMEOUT(body.count() >= 1, loadTimeout);
        // The error, then the blank page that replaces it.
        QCOMPARE(events.mid(0, 3), (QStringList{QStringLiteral("begin"), QStringLiteral("complete"),
                                                QStringLiteral("error")}));
        QCOMPARE(events.count(QStringLiteral("document")), 1);
        QCOMPARE(events.last(), QStringLiteral("document"));
        QCOMPARE(m_dialogs->errors, QStringList{message});
        QVERIFY(!previewShownAtError);
        QVERIFY(browser()->view()->isVisible());
        QCOMPARE(browser()->LocationURL(), QStringLiteral("about:blank"));
        QCOMPARE(m_form->ui().parsedBody->bytes(), QByteArray("<body></body>"));
        QCOMPARE(m_form->ui().hyperlinks->listLines(), Lines{});
    }

    // Browser mode trusts what HTTP mode trusts (here the test authority stands for the system's
    // store): an authority fault is accepted when the presented chain verifies for the host;
    // every other fault stays refused.
    void certificateTrust_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("message"); // empty: the page is read
        const QString refused =
            QStringLiteral("Can not open this page: the server's certificate is not accepted. ");
        QTest::newRow("issued for the host by the authority")
            << QStringLiteral("server") << QString();
        QTest::newRow("self-signed")
            << QStringLiteral("selfsigned")
            << refused + QStringLiteral("Server's certificate is not trusted. "
                                        "(net::ERR_CERT_AUTHORITY_INVALID)");
        // The engine names the authority here too; the chain verifies, but not for this host.
        QTest::newRow("another host's, issued by the authority")
            << QStringLiteral("othername")
            << refused + QStringLiteral("Server's certificate is not trusted. "
                                        "(net::ERR_CERT_AUTHORITY_INVALID)");
    }
    void certificateTrust() {
        QFETCH(QString, certificate);
        QFETCH(QString, message);
        const CertificateTrust system = BrowserPage::certificateTrust();
        BrowserPage::setCertificateTrust(CertificateTrust(testCa()));
        auto restore = qScopeGuard([&] { BrowserPage::setCertificateTrust(system); });
        QSslServer server;
        server.setSslConfiguration(serverTls(certificate));
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"
                                  "Cache-Control: no-store\r\n\r\n"
                                  "<html><body><a href=\"/kept.html\">kept</a></body></html>");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        const QByteArray base =
            "https://localhost:" + QByteArray::number(server.serverPort()) + "/";
        fillLists();
        QSignalSpy body(mode()->editControl(), &HtmlEditControl::DocumentComplete);
        type(base + "page.html");
        m_form->goClicked();
        QTRY_VERIFY_WITH_TIMEOUT(body.count() >= 1, loadTimeout);
        m_form->ui().parsedBody->flush();
        if (message.isEmpty()) {
            QCOMPARE(m_dialogs->errors, QStringList{});
            QTRY_COMPARE_WITH_TIMEOUT(m_form->ui().hyperlinks->listLines(),
                                      Lines{base + "kept.html"}, loadTimeout);
            QCOMPARE(m_form->ui().parsedBody->bytes(),
                     QByteArray("<body><a href=\"/kept.html\">kept</a></body>"));
        } else {
            QCOMPARE(m_dialogs->errors, QStringList{message});
            QCOMPARE(m_form->ui().parsedBody->bytes(), QByteArray("<body></body>"));
            QCOMPARE(m_form->ui().hyperlinks->listLines(), Lines{});
        }
    }

    // A value read in pieces is byte for byte the value read in one transfer: a piece never ends
    // inside a surrogate pair (a lone half becomes one U+FFFD, as the web's UTF-8 encoder writes
    // it, either way), and a value that is no string is nothing.
    void valueInPieces_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<qsizetype>("units");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        // What QString makes of the same UTF-16 in one go.
        auto utf8 = [](std::initializer_list<char16_t> units) {
            return std::optional<QByteArray>(
                QString(reinterpret_cast<const QChar *>(units.begin()), qsizetype(units.size()))
                    .toUtf8());
        };
        const auto pairs = utf8({u'a', 0xD83D, 0xDE00, u'b', 0xD83D, 0xDE00, 0xD83D, 0xDE00, u'c'});
        const QString pairsScript =
            QStringLiteral("'a\\uD83D\\uDE00b\\uD83D\\uDE00\\uD83D\\uDE00c'");
        QTest::newRow("pairs across every boundary") << pairsScript << qsizetype(2) << pairs;
        QTest::newRow("pairs, odd pieces") << pairsScript << qsizetype(3) << pairs;
        QTest::newRow("lone halves") << QStringLiteral("'x\\uD83Dy\\uDE00z'") << qsizetype(2)
                                     << utf8({u'x', 0xFFFD, u'y', 0xFFFD, u'z'});
        QTest::newRow("one piece") << QStringLiteral("'short'") << ScriptResultReader::pieceUnits
                                   << std::optional<QByteArray>("short");
        QTest::newRow("empty") << QStringLiteral("''") << qsizetype(2)
                               << std::optional<QByteArray>(QByteArray());
        QTest::newRow("no string")
            << QStringLiteral("null") << qsizetype(2) << std::optional<QByteArray>();
        QTest::newRow("a number") << QStringLiteral("42") << qsizetype(2)
                                  << std::optional<QByteArray>();
    }
    void valueInPieces() {
        QFETCH(QString, expression);
        QFETCH(qsizetype, units);
        QFETCH(std::optional<QByteArray>, expected);
        if (!browser()->hasEngine())
            LOAD(m_server->url(QStringLiteral("lists.html")).toUtf8());
        auto read = [&](qsizetype pieceUnits) {
            bool done = false;
            std::optional<QByteArray> value;
            QObject context;
            ScriptResultReader::read(
                browser()->page(), expression, &context,
                [&](std::optional<QByteArray> v) {
                    value = std::move(v);
                    done = true;
                },
                pieceUnits);
            if (!QTest::qWaitFor([&] { return done; }, loadTimeout))
                qFatal("no value read");
            return value;
        };
        const std::optional<QByteArray> pieces = read(units);
        QCOMPARE(pieces, read(ScriptResultReader::pieceUnits));
        QCOMPARE(pieces, expected);
    }

    // A list of more lines made by script than it keeps marks for marks the first ones and says
    // how many there are; the lines themselves are all there.
    void scriptMarksBounded() {
        ScriptMarksMode *marks = m_form->scriptMarks();
        LOAD(m_server->url(QStringLiteral("manyelements.html?n=42000")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(!marks->isReading(), 3 * loadTimeout);
        TextPane *links = m_form->ui().hyperlinks;
        QCOMPARE(links->listLines().size(), 21001);
        QCOMPARE(links->lineMarkToolTip(0), QString());
        QCOMPARE(links->lineMarkToolTip(1), PageMarks::madeByScriptText());
        QCOMPARE(links->lineMarkToolTip(20000), PageMarks::madeByScriptText());
        QCOMPARE(links->lineMarkToolTip(20001), QString());
        QCOMPARE(marks->note(links)->text(),
                 QStringLiteral("Script marks on the first 20,000 of the 21,000 marked lines."));
        QVERIFY(marks->note(m_form->ui().images)->isHidden());
    }

    // The scripted page's lists marked from its scripts-off read; the lists' text stays.
    void scriptAndAltMarks() {
        ScriptMarksMode *marks = m_form->scriptMarks();
        LOAD(m_server->url(QStringLiteral("scripted.html")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(!marks->isReading() && !marks->isTriaging(), loadTimeout);
        const QByteArray base = m_server->url(QString()).toUtf8();
        TextPane *links = m_form->ui().hyperlinks;
        TextPane *images = m_form->ui().images;
        QCOMPARE(links->listLines(),
                 (Lines{base + "kept.html", base + "changed-after.html", base + "added.html"}));
        QCOMPARE(links->paneText(), base + "kept.html\r\n" + base + "changed-after.html\r\n" +
                                        base + "added.html\r\n");
        QCOMPARE(links->lineMarkToolTip(0), QString());
        // A rewritten link is one line, changed; a made one names its script and line.
        QCOMPARE(links->lineMarkToolTip(1),
                 QString::fromUtf8("changed by script: href \"" + base +
                                   "changed-before.html\" -> \"" + base +
                                   "changed-after.html\" (by scripted.html)"));
        QCOMPARE(links->lineMarkToolTip(2),
                 QStringLiteral("made by script: scripted.html line 17"));
        // The alt findings are axe's, in its words, with the rule's help.
        const QString noAlt = QStringLiteral("image-alt (critical): Element does not have an alt "
                                             "attribute (Images must have alternative text)");
        QCOMPARE(images->lineMarkToolTip(1), noAlt);
        QCOMPARE(images->lineMarkToolTip(2), QString());
        QCOMPARE(images->lineMarkToolTip(3),
                 QStringLiteral("alt looks like a file name or placeholder"));
        QCOMPARE(images->lineMarkToolTip(5),
                 QStringLiteral("made by script: scripted.html line 25\n") + noAlt);
        // Marks of two features on one line sit in two margin columns.
        QVERIFY(images->marginWidth(2) > 0 && images->marginWidth(3) > 0);
        QCOMPARE(marks->altSummary()->text(), QStringLiteral("6 images: 2 fail (axe), 2 advice"));
        QVERIFY(!marks->removedBox(links)->isHidden());
        QCOMPARE(marks->removedBox(links)->toPlainText(),
                 QString::fromUtf8("Removed by script (2):\n" + base +
                                   "removed.html  (by scripted.html)\n" + base + "noscript.html"));
        QVERIFY(marks->note(links)->isHidden());
    }

    // Every alt finding the summary counts is reached from its count, by keyboard and by mouse,
    // with its element said: also those whose element has no list line of its own (a repeated
    // address, one the lists' duplicate rule folded into a longer line, an INPUT type=image, a
    // role="img" element, an AREA). Going through them follows their lines.
    void altFindingsReachable() {
        ScriptMarksMode *marks = m_form->scriptMarks();
        const MainWindowUi &ui = m_form->ui();
        LOAD(m_server->url(QStringLiteral("altfindings.html")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(!marks->isTriaging(), loadTimeout);
        const QByteArray base = m_server->url(QString()).toUtf8();
        QCOMPARE(ui.images->listLines(),
                 (Lines{base + "i/logo.png", base + "i/banner.png?size=large", base + "i/map.png",
                        base + "i/photo.jpg"}));
        QCOMPARE(marks->altSummary()->text(), QStringLiteral("9 images: 7 fail (axe), 1 advice"));
        FindingsBox *findings = marks->altFindings();
        QVERIFY(findings->isHidden());
        QToolButton *fail = marks->altSummary()->countButton("fail");
        QVERIFY(fail);
        QCOMPARE(fail->accessibleName(), QStringLiteral("7 fail (axe)"));
        QVERIFY(!fail->accessibleDescription().isEmpty());
        QVERIFY(fail->focusPolicy() & Qt::TabFocus);

        ui.resultTabs->setCurrentWidget(ui.imagePage);
        fail->setFocus();
        QTest::keyClick(fail, Qt::Key_Space);
        QVERIFY(!findings->isHidden());
        QCOMPARE(findings->filter()->currentData().toByteArray(), QByteArray("fail"));
        FindingsModel *model = findings->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append(model->index(row, 0).data().toString() + QLatin1Char('|') +
                        model->index(row, 2).data().toString() + QLatin1Char('|') +
                        model->index(row, 3).data().toString());
        const QString image = QString::fromUtf8(base);
        QCOMPARE(
            rows,
            (QStringList{
                QStringLiteral("Images 1|img|") + image + QStringLiteral("i/logo.png"),
                QStringLiteral("Images 1|img|") + image + QStringLiteral("i/logo.png"),
                QStringLiteral("Images 2|img|") + image + QStringLiteral("i/banner.png?size=large"),
                QStringLiteral("Images 2|img|") + image + QStringLiteral("I/BANNER.PNG"),
                QStringLiteral("none|input-image|") + image + QStringLiteral("i/go.png"),
                QStringLiteral("none|role-img <div>|"),
                QStringLiteral("Hyperlinks 1|area|") + image + QStringLiteral("contact.html"),
            }));
        // The rule and axe's own words are in the row.
        QVERIFY(model->index(4, 5).data().toString().startsWith(
            QStringLiteral("input-image-alt (critical)")));
        QVERIFY(!model->index(4, 6).data().toString().isEmpty());
        // The first finding is current, and its line is selected in the list above.
        QVERIFY(findings->view()->hasFocus());
        QCOMPARE(selectedLine(ui.images), QString::fromUtf8(base + "i/logo.png"));
        QTest::keyClick(findings->view(), Qt::Key_Down);
        QTest::keyClick(findings->view(), Qt::Key_Down);
        QTest::keyClick(findings->view(), Qt::Key_Down);
        QCOMPARE(selectedLine(ui.images), QString::fromUtf8(base + "i/banner.png?size=large"));
        // Enter on the AREA's finding goes to its line in the hyperlink list.
        findings->view()->setCurrentIndex(model->index(6, 0));
        QTest::keyClick(findings->view(), Qt::Key_Return);
        QCOMPARE(ui.resultTabs->currentWidget(), ui.hyperlinkPage);
        QCOMPARE(selectedLine(ui.hyperlinks), QString::fromUtf8(base + "contact.html"));
        QVERIFY(ui.hyperlinks->hasFocus());

        // The advice count by mouse; the list's text never changes.
        ui.resultTabs->setCurrentWidget(ui.imagePage);
        const QByteArray imagesText = ui.images->paneText();
        QToolButton *advice = marks->altSummary()->countButton("advice");
        QVERIFY(advice);
        QTest::mouseClick(advice, Qt::LeftButton);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Images 4"));
        QCOMPARE(selectedLine(ui.images), QString::fromUtf8(base + "i/photo.jpg"));
        QCOMPARE(ui.images->paneText(), imagesText);

        // A new page closes them.
        LOAD(m_server->url(QStringLiteral("plain.html")).toUtf8());
        QVERIFY(findings->isHidden());
        QCOMPARE(model->heldRows(), 0);
    }

    // The script changes view: the scripts' one paragraph as one added line on its colour, the
    // count in the tab, F7 on it, and File saves the unified diff.
    void scriptChangesView() {
        ScriptChangesMode *changes = m_form->scriptChanges();
        const MainWindowUi &ui = m_form->ui();
        ListPage *page = ui.scriptChangesPage;
        QSignalSpy shown(changes, &ScriptChangesMode::shown);
        LOAD(m_server->url(QStringLiteral("addsparagraph.html")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() == 1, loadTimeout);
        TextPane *pane = page->pane();
        // The view takes the lines at its next turn; their backgrounds come with them.
        pane->flush();
        Lines added;
        int addedAt = -1;
        for (int i = 0; i < pane->listLines().size(); ++i) {
            const QByteArray &line = pane->listLines().at(i);
            QVERIFY2(!line.startsWith('-'), line.constData());
            if (line.startsWith('+')) {
                added.append(line);
                addedAt = i;
            }
        }
        QCOMPARE(added, Lines{"+<p>Added by the script.</p>"});
        QCOMPARE(ui.resultTabs->tabText(ui.resultTabs->indexOf(page)),
                 QStringLiteral("Script changes (+1 -0)"));
        // The added line is drawn on its colour, past its text too; the line before is not.
        ui.resultTabs->setCurrentWidget(page);
        pane->ensureLineVisible(addedAt);
        const auto backgroundAt = [pane](int line) {
            const long pos = pane->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
            const int y =
                int(pane->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0L, pos));
            return pane->viewport()->grab().toImage().pixelColor(pane->viewport()->width() - 4,
                                                                 y + 4);
        };
        QCOMPARE(backgroundAt(addedAt), QColor(0, 80, 0));
        QCOMPARE(backgroundAt(addedAt - 1), QColor(Qt::black));
        pane->setFocus();
        pane->setCursorPosition(0, 0);
        QTest::keyClick(pane, Qt::Key_F7);
        int line = -1, index = 0;
        pane->getCursorPosition(&line, &index);
        QCOMPARE(line, addedAt);

        m_form->fileMenuAboutToShow();
        QVERIFY(ui.actions.saveScriptChanges->isEnabled());
        const QString file = m_dir.filePath(QStringLiteral("changes.diff"));
        m_dialogs->fileAnswers.enqueue(file);
        ui.actions.saveScriptChanges->trigger();
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray diff = saved.readAll();
        QVERIFY2(diff.startsWith("--- served/body.html\n+++ scripted/body.html\n@@ "),
                 diff.constData());
        QVERIFY(diff.contains("\n+<p>Added by the script.</p>\n"));
    }

    // Each run names the script that made its first element, from the engine's record of the
    // creation stack: a function of a named script file, and an inline document.write. The run
    // of rewritten links, whose first element the parser made, names the script that changed
    // one, and the element a script took out names it where it stood; the lines stay as they were.
    void scriptChangesTies() {
        ScriptChangesMode *changes = m_form->scriptChanges();
        TextPane *pane = m_form->ui().scriptChangesPage->pane();
        QSignalSpy tied(changes, &ScriptChangesMode::tied);
        LOAD(m_server->url(QStringLiteral("provenance.html")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(tied.count() == 1, loadTimeout);
        QMap<QByteArray, QString> byLine;
        for (auto it = changes->ties().cbegin(); it != changes->ties().cend(); ++it) {
            QCOMPARE(pane->lineMarkToolTip(it.key()), it.value());
            QCOMPARE(pane->annotation(it.key()), it.value());
            byLine.insert(pane->listLines().at(it.key()), it.value());
        }
        const QMap<QByteArray, QString> expected{
            {"+<a href=\"made.html\">made</a>",
             QStringLiteral("added by provenance.js line 2, in addLink()")},
            {"+<a href=\"written.html\">written</a>",
             QStringLiteral("added by provenance.html line 10")},
            {"+<a href=\"product-1.html?ref=shop\" class=\"product\">product 1</a>",
             QStringLiteral("changed by provenance.js (it set product-1.html?ref=shop)")},
            {"-<img src=\"gone.png\" alt=\"A picture a script takes out\" id=\"gone\">",
             QStringLiteral("removed by provenance.js (it removed gone.png)")}};
        QCOMPARE(byLine, expected);
        for (const QByteArray &line : pane->listLines())
            QVERIFY2(line.startsWith(' ') || line.startsWith('+') || line.startsWith('-'),
                     line.constData());
    }

    // The Scripts view, filled with the marks: counts first, each element's line leading to its
    // list line (Enter) or, for a removed element, to its line in the box of removed values (a
    // double-click); File saves it; a page without script leaves the marks' note and no lines.
    void scriptsView() {
        const MainWindowUi &ui = m_form->ui();
        ScriptsMode *scripts = m_form->scripts();
        TextPane *view = ui.scriptsPage->pane();
        QCOMPARE(view->accessibleName(), QStringLiteral("Scripts"));
        QVERIFY(!view->accessibleDescription().isEmpty());
        QSignalSpy shown(scripts, &ScriptsMode::shown);
        LOAD(m_server->url(QStringLiteral("scripted.html")).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() == 1, loadTimeout);
        QVERIFY(scripts->note()->isHidden());
        const QByteArray base = m_server->url(QString()).toUtf8();
        const Lines lines = view->listLines();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ scripts?: made \\d+, removed \\d+"))
                     .match(QString::fromUtf8(lines.value(0)))
                     .hasMatch(),
                 lines.value(0).constData());
        const auto lineOf = [&lines](const QByteArray &start) {
            for (int i = 0; i < lines.size(); ++i) {
                if (lines.at(i).startsWith(start))
                    return i;
            }
            return -1;
        };
        const int added = lineOf("    a " + base + "added.html");
        const int removed = lineOf("    a " + base + "removed.html");
        QVERIFY(added > 0 && removed > 0);
        // The page's one script is inline; until the engine names it, it is unknown.
        int heading = added;
        while (heading > 0 && (lines.at(heading).isEmpty() || lines.at(heading).startsWith(' ')))
            --heading;
        QVERIFY2(lines.at(heading).startsWith("unknown script") ||
                     lines.at(heading).startsWith("inline scripts of " + base + "scripted.html"),
                 lines.at(heading).constData());

        ui.resultTabs->setCurrentWidget(ui.scriptsPage);
        view->setFocus();
        view->flush();
        view->setCursorPosition(added, 0);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(ui.resultTabs->currentWidget(), ui.hyperlinkPage);
        QCOMPARE(selectedLine(ui.hyperlinks), QString::fromUtf8(base + "added.html"));
        QCOMPARE(m_form->focusWidget(), ui.hyperlinks);
        // Back on the view's tab (Ctrl+PgDn turns it), the view has the keys.
        ui.resultTabs->setCurrentWidget(ui.scriptsPage);
        QCOMPARE(m_form->focusWidget(), view);
        const long pos = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, removed);
        view->ensureLineVisible(removed);
        const int x = int(view->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, pos));
        const int y = int(view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0L, pos));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(x + 40, y + 5));
        QCOMPARE(ui.resultTabs->currentWidget(), ui.hyperlinkPage);
        QPlainTextEdit *box = m_form->scriptMarks()->removedBox(ui.hyperlinks);
        QVERIFY2(box->textCursor().selectedText().startsWith(QString::fromUtf8(base) +
                                                             QStringLiteral("removed.html")),
                 qPrintable(box->textCursor().selectedText()));

        m_form->fileMenuAboutToShow();
        QVERIFY(ui.actions.saveScripts->isEnabled());
        const QString file = m_dir.filePath(QStringLiteral("scripts.txt"));
        m_dialogs->fileAnswers.enqueue(file);
        ui.actions.saveScripts->trigger();
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), view->paneText());

        LOAD(m_server->url(QStringLiteral("plain.html")).toUtf8());
        QTRY_COMPARE_WITH_TIMEOUT(scripts->note()->text(),
                                  QStringLiteral("No script marks: the page has no script of its "
                                                 "own."),
                                  loadTimeout);
        QVERIFY(!scripts->note()->isHidden());
        QVERIFY(view->listLines().isEmpty());
        m_form->fileMenuAboutToShow();
        QVERIFY(!ui.actions.saveScripts->isEnabled());
    }

    // Cancel stops the scripts-off read; a read that fails leaves a note and no script marks.
    void scriptsOffReadStoppedOrFailed_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("failed") << false;
    }
    void scriptsOffReadStoppedOrFailed() {
        QFETCH(bool, cancel);
        ScriptMarksMode *marks = m_form->scriptMarks();
        const QByteArray path = cancel ? "/redirected.html" : "/scripted.html";
        // The browser's load, then the scripts-off read (the body is read from the browser's
        // document).
        const int served = m_server->requests(path) + 2;
        m_server->holdRequest(path, served);
        LOAD(m_server->url(QString::fromUtf8(path.mid(1))).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requests(path) == served, loadTimeout);
        QVERIFY(marks->isReading());
        TextPane *links = m_form->ui().hyperlinks;
        if (cancel) {
            m_form->browserCancelClicked();
            QVERIFY(!marks->isReading());
            m_server->release();
            QSignalSpy read(marks->reader(), &ServedPageReader::read);
            QVERIFY(!read.wait(500));
            QVERIFY(marks->note(links)->isHidden());
        } else {
            m_server->dropHeld();
            QTRY_VERIFY_WITH_TIMEOUT(!marks->isReading(), loadTimeout);
            QVERIFY(!marks->note(links)->isHidden());
            QVERIFY2(marks->note(links)->text().startsWith(QStringLiteral(
                         "No script marks: the page could not be read with scripts off")),
                     qPrintable(marks->note(links)->text()));
        }
        for (int line = 0; line < links->listLines().size(); ++line)
            QCOMPARE(links->lineMarkToolTip(line), QString());
        QVERIFY(marks->removedBox(links)->isHidden());
        QVERIFY(!marks->altSummary()->isHidden());
    }

    // A renderer that ends (a huge page out of memory, a crash) ends what waited on its document:
    // the browser's lists being read give the error at once and the window is free again; the
    // next Go! works in a new renderer.
    void browserRendererEndEndsTheLoad() {
        QObject context;
        bool killed = false;
        // BrowserMode reads the snapshot on the same signal, first: the read is under way (the page
        // keeps its renderer busy after its load, so the read cannot be done by then).
        connect(browser(), &WebBrowser::DocumentComplete, &context, [&] {
            if (killed)
                return;
            killed = true;
            killRenderers();
        });
        QSignalSpy lists(mode(), &BrowserMode::extractionDone);
        type(m_server->url(QStringLiteral("slowread.html")).toUtf8());
        m_form->goClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->errors.isEmpty(), loadTimeout);
        QCOMPARE(m_dialogs->errors.first(),
                 QStringLiteral("Can not show or analyse this page: the engine's renderer of the "
                                "page was killed (exit code 9)."));
        QVERIFY(killed);
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->ui().overlay->isVisible() && !mode()->editControlBusy(),
                                 loadTimeout);
        QCOMPARE(lists.count(), 0);
        context.disconnect();
        m_dialogs->errors.clear();
        LOAD(m_server->url(QStringLiteral("lists.html")).toUtf8());
        QCOMPARE(m_dialogs->errors, QStringList{});
        QCOMPARE(m_form->ui().images->listLines().size(), 3);
    }

    // The renderer ends while the document is still arriving: one error, the renderer's, and not
    // the engine's failure of that load after it.
    void rendererEndMidDocumentIsOneError() {
        // The engine's page is there to watch.
        LOAD(m_server->url(QStringLiteral("plain.html")).toUtf8());
        m_dialogs->errors.clear();
        m_server->holdRequest("/unfinished.html", m_server->requests("/unfinished.html") + 1, true);
        QSignalSpy urls(browser()->page(), &BrowserPage::urlChanged);
        QSignalSpy ends(browser()->page(), &BrowserPage::loadFinished);
        type(m_server->url(QStringLiteral("unfinished.html")).toUtf8());
        m_form->goClicked();
        // The document is the new one once the address changed.
        QTRY_VERIFY_WITH_TIMEOUT(
            !urls.isEmpty() && browser()->LocationURL().endsWith(QStringLiteral("unfinished.html")),
            loadTimeout);
        killRenderers();
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->errors.isEmpty(), loadTimeout);
        // Whatever the engine reports of the load afterwards.
        if (ends.isEmpty())
            ends.wait(3000);
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->errors,
                 QStringList{QStringLiteral("Can not show or analyse this page: the engine's "
                                            "renderer of the page was killed (exit code 9).")});
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->ui().overlay->isVisible() && !mode()->editControlBusy(),
                                 loadTimeout);
        m_server->release();
    }

    // The engine itself ends while a document is still arriving: one error with its reason, the
    // window free again, and the next Go! starts a new engine.
    void engineEndMidDocumentIsOneError() {
        LOAD(m_server->url(QStringLiteral("plain.html")).toUtf8());
        m_dialogs->errors.clear();
        const qint64 engine = Engine::instance()->processId();
        QVERIFY(engine > 0);
        m_server->holdRequest("/unfinished.html", m_server->requests("/unfinished.html") + 1, true);
        type(m_server->url(QStringLiteral("unfinished.html")).toUtf8());
        m_form->goClicked();
        QTRY_VERIFY_WITH_TIMEOUT(
            browser()->LocationURL().endsWith(QStringLiteral("unfinished.html")), loadTimeout);
        ::kill(pid_t(engine), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->errors.isEmpty(), loadTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->ui().overlay->isVisible() && !mode()->editControlBusy(),
                                 loadTimeout);
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY2(m_dialogs->errors.first().startsWith(
                     QStringLiteral("Can not show or analyse this page: the engine (Chromium) ")),
                 qPrintable(m_dialogs->errors.first()));
        m_server->release();
        m_dialogs->errors.clear();
        LOAD(m_server->url(QStringLiteral("lists.html")).toUtf8());
        QCOMPARE(m_dialogs->errors, QStringList{});
        QCOMPARE(m_form->ui().images->listLines().size(), 3);
        QVERIFY(Engine::instance()->processId() != engine);
    }

    // The editing page's load that the engine stops itself (an address that turns out to be a
    // file to save, which the engine refuses): the load ends without a body instead of holding Go!
    // and Close for good. A load replaced by the next one still reads the next one.
    void editLoadStoppedByTheEngine() {
        HtmlEditControl edit;
        QSignalSpy complete(&edit, &HtmlEditControl::DocumentComplete);
        edit.LoadURL(m_server->url(QStringLiteral("download.html")));
        QVERIFY(complete.wait(loadTimeout));
        QVERIFY(!edit.Busy());
        QVERIFY(!edit.hasBody());
        m_server->holdRequest("/plain.html", m_server->requests("/plain.html") + 1);
        edit.LoadURL(m_server->url(QStringLiteral("plain.html")));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requests("/plain.html") >= 1, loadTimeout);
        edit.LoadURL(m_server->url(QStringLiteral("lists.html")));
        m_server->release();
        QVERIFY(complete.wait(loadTimeout));
        QVERIFY(edit.hasBody());
        QVERIFY(edit.bodyOuterHtml().contains("<body"));
        QCOMPARE(complete.count(), 2);
    }

    // The editing page's renderer ends while its load waits for the server: the load ends with
    // the reason instead of holding Go! and Close for good.
    void editRendererEndEndsTheBodyLoad() {
        HtmlEditControl edit;
        QSignalSpy complete(&edit, &HtmlEditControl::DocumentComplete);
        edit.LoadURL(m_server->url(QStringLiteral("lists.html")));
        QVERIFY(complete.wait(loadTimeout));
        QVERIFY(edit.hasBody());
        const int before = m_server->requests("/lists.html");
        m_server->holdRequest("/lists.html", before + 1);
        edit.LoadURL(m_server->url(QStringLiteral("lists.html")));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requests("/lists.html") > before, loadTimeout);
        QVERIFY(edit.Busy());
        // Every renderer goes, the window's page's too: its end is waited for here, or a loaded
        // machine reports it during the next test's load.
        BrowserPage *windowPage = browser()->page();
        const bool windowRenders = windowPage && windowPage->session();
        QSignalSpy windowEnded(windowPage, &BrowserPage::rendererEnded);
        killRenderers();
        QVERIFY(complete.wait(loadTimeout));
        QVERIFY(!edit.Busy());
        QVERIFY(!edit.hasBody());
        try {
            edit.bodyOuterHtml();
            QFAIL("a body after the renderer ended");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("the body could not be read: the engine's renderer of the "
                                    "page was killed (exit code 9)"));
        }
        m_server->release();
        if (windowRenders)
            QTRY_VERIFY_WITH_TIMEOUT(!windowEnded.isEmpty(), loadTimeout);
        QCoreApplication::processEvents();
        m_dialogs->errors.clear();
    }

    // The browser cancel while the body is being loaded: the lists were filled, the body is not.
    void cancelKeepsBody() {
        QSignalSpy lists(mode(), &BrowserMode::extractionDone);
        type(m_server->url(QStringLiteral("lists.html")).toUtf8());
        m_form->goClicked();
        QTRY_VERIFY2_WITH_TIMEOUT(lists.count() >= 1 && !mode()->editControlBusy(),
                                  qPrintable(loadState(lists.count())), loadTimeout);
        holdBodyCapture();
        QVERIFY(mode()->editControlBusy());
        m_form->ui().parsedBody->setBytes("body before");
        QSignalSpy body(mode()->editControl(), &HtmlEditControl::DocumentComplete);
        m_form->browserCancelClicked();
        QVERIFY(m_form->flags().SkipBodyCapture);
        QVERIFY(!mode()->editControlBusy());
        m_server->release();
        QVERIFY(!body.wait(500));
        QCOMPARE(m_form->ui().parsedBody->bytes(), QByteArray("body before"));
        QCOMPARE(m_form->ui().images->listLines().size(), 3);
    }

    // Last: it closes the window.
    void busyEditControlBlocksGoAndClose() {
        QSignalSpy lists(mode(), &BrowserMode::extractionDone);
        const QByteArray address = m_server->url(QStringLiteral("lists.html")).toUtf8();
        type(address);
        m_form->goClicked();
        QTRY_VERIFY2_WITH_TIMEOUT(lists.count() >= 1 && !mode()->editControlBusy(),
                                  qPrintable(loadState(lists.count())), loadTimeout);
        holdBodyCapture();
        const Lines hyperlinks = m_form->ui().hyperlinks->listLines();
        QVERIFY(!hyperlinks.isEmpty());

        // Go! starts nothing: no refusal box for the blank page, the lists stay.
        type("about:blank");
        m_form->goClicked();
        QCOMPARE(m_dialogs->errors, QStringList{});
        QCOMPARE(m_form->ui().hyperlinks->listLines(), hyperlinks);

        QVERIFY(!m_form->close());
        QVERIFY(m_form->isVisible());
        m_server->release();
        QTRY_VERIFY_WITH_TIMEOUT(!mode()->editControlBusy(), loadTimeout);
        // The address box now reads the blank page: the capture empties the body pane and leaves
        // the overlay up.
        QCOMPARE(m_form->ui().parsedBody->bytes(), QByteArray());
        QVERIFY(m_form->ui().overlay->isVisible());
        QVERIFY(m_form->close());
        QVERIFY(mode()->editControl() == nullptr);
        QFile history(m_form->historyFilePath());
        QVERIFY(history.open(QIODevice::ReadOnly));
        QVERIFY(history.readAll().contains(address));
        QCOMPARE(m_terminations, 0);
    }

    // A page's box leaves the window free: a close request closes the box, then the window.
    // After the close above: it shows the window again and closes it.
    void closeWithPageDialogUp() {
        QApplication::setQuitOnLastWindowClosed(false);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        bool blocked = true;
        bool closed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!m_form->findChild<QDialog *>(QStringLiteral("PageDialog")))
                return;
            poll.stop();
            blocked = QGuiApplication::modalWindow() != nullptr;
            closed = m_form->close();
        });
        poll.start(20);
        type(fileUrl("alertloop.html"));
        m_form->goClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), loadTimeout);
        QVERIFY(!blocked);
        QVERIFY(closed);
        QVERIFY(!m_form->isVisible());
        QVERIFY(!m_form->findChild<QDialog *>(QStringLiteral("PageDialog")));
    }
};

QTEST_MAIN(BrowserModeTest)
#include "tst_browsermode.moc"
