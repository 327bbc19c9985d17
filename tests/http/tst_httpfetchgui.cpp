#include "app/comparedialog.h"
#include "app/hopdetail.h"
#include "app/hoptimeline.h"
#include "app/httpfetch.h"
#include "app/mainwindow.h"
#include "app/requestdialog.h"
#include "app/requestsettings.h"
#include "app/timelineheader.h"
#include "app/vantorelapplication.h"
#include "app/waterfalldelegate.h"
#include "common/formfixture.h"
#include "export/panetoolbar.h"
#include "http/httpcli.h"
#include "scriptedserver.h"
#include "text/programfolder.h"
#include "text/urlhistory.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/scintillaaccessible.h"
#include "ui/statusoverlay.h"
#include "ui/textpane.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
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

// A hop with the given phase ends in microseconds (-1: not reached) that ended at `ended`.
HopTiming timed(bool tls, qint64 lookupDone, qint64 connected, qint64 tlsDone, qint64 requestSent,
                qint64 firstByte, qint64 lastByte, qint64 ended) {
    HopTiming h;
    h.address = "http://127.0.0.1/";
    h.tls = tls;
    h.started = QDateTime::currentDateTimeUtc();
    h.lookupDone = lookupDone;
    h.connected = connected;
    h.tlsDone = tlsDone;
    h.requestSent = requestSent;
    h.firstByte = firstByte;
    h.lastByte = lastByte;
    h.ended = ended;
    return h;
}

HopTiming ended(HopTiming h, HopTiming::End end, int status, int error) {
    h.end = end;
    h.statusCode = status;
    h.error = error;
    return h;
}

QByteArray addressOf(const ScriptedServer &server, const QByteArray &credentials = {}) {
    return "http://" + credentials + "127.0.0.1:" + QByteArray::number(server.port()) + "/p.htm";
}

} // namespace

class HttpFetchGuiTest final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FormFixture> m_f;

    THttpCli *client() const { return m_f->form->httpFetch()->client(); }

    // Runs `step` as a user's action once the first document piece has arrived.
    void onFirstPiece(std::function<void()> step) {
        auto fired = std::make_shared<bool>(false);
        connect(client(), &THttpCli::OnDocData, m_f->form.get(), [this, fired, step] {
            if (*fired)
                return;
            *fired = true;
            QTimer::singleShot(0, m_f->form.get(), [step] { ErrorHandler::run(step); });
        });
    }

private Q_SLOTS:
    void init() {
        m_f = std::make_unique<FormFixture>();
        QVERIFY(m_f->exposed());
        m_f->form->setMode(TForm1::HttpMode);
    }
    void cleanup() { m_f.reset(); }

    void goFillsBothPanes() {
        ScriptedServer server({page}, Pieces::SplitInCrLf);
        const QByteArray address = addressOf(server);
        m_f->go(address);

        QCOMPARE(m_f->form->ui().httpLog->listLines(), pageLog(address));
        QCOMPARE(m_f->form->ui().rawDocument->bytes(), pageDocument);
        // The view holds every byte, NUL and the broken UTF-8 sequence included.
        QCOMPARE(m_f->form->ui().rawDocument->length(), int(pageDocument.size()));
        QVERIFY(m_f->form->ui().overlay->isHidden());
        QVERIFY(m_f->form->history()->entries().contains(address));
    }

    // The pane shows and copies the document in the set its header declares (else the rule on
    // its bytes); the bytes themselves stay exact.
    void documentCharset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("eightBit");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin-1 header, UTF-8-like bytes")
            << QByteArray("text/html; charset=ISO-8859-1") << QByteArray("caf\xC3\xA9") << true
            << QStringLiteral("caf\u00C3\u00A9");
        QTest::newRow("UTF-8 header")
            << QByteArray("text/html; charset=utf-8") << QByteArray("caf\xC3\xA9") << false
            << QStringLiteral("caf\u00E9");
        QTest::newRow("no charset, Latin-1 bytes")
            << QByteArray("text/html") << QByteArray("caf\xE9 \x80") << true
            << QStringLiteral("caf\u00E9 \u20AC");
    }
    void documentCharset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, document);
        QFETCH(bool, eightBit);
        QFETCH(QString, text);
        ScriptedServer server(
            {"HTTP/1.0 200 OK\r\nContent-Type: " + contentType + "\r\n\r\n" + document},
            Pieces::Whole);
        m_f->go(addressOf(server));
        TextPane *pane = m_f->form->ui().rawDocument;
        QCOMPARE(pane->bytes(), document);
        QCOMPARE(pane->SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE),
                 eightBit ? 0L : long(QsciScintillaBase::SC_CP_UTF8));
        m_f->form->ui().rawDocumentToolbar->copyButton()->click();
        QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                 document);
        QCOMPARE(QApplication::clipboard()->text(), text);
        // Assistive technology reads the same text, through the accessible that answers without
        // counting characters from the start.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(pane);
        QVERIFY(dynamic_cast<ScintillaAccessible *>(face));
        QVERIFY(face->state().readOnly);
        QCOMPARE(face->textInterface()->text(0, -1), text);
        QCOMPARE(face->textInterface()->characterCount(), int(document.size()));
    }

    // The announced length only makes room ahead: the pane holds exactly the bytes that came,
    // whether the announcement is right, short, far too long or no number.
    void announcedLengthIsAHint_data() {
        QTest::addColumn<QByteArray>("announced");
        QTest::newRow("right") << QByteArray("300000");
        QTest::newRow("short") << QByteArray("1000");
        QTest::newRow("far too long") << QByteArray("900000000000");
        QTest::newRow("no number") << QByteArray("lots");
    }
    void announcedLengthIsAHint() {
        QFETCH(QByteArray, announced);
        QByteArray document;
        for (int i = 0; document.size() < 300000; ++i)
            document += "<p>line " + QByteArray::number(i) + "</p>\r\n";
        document.truncate(300000);
        ScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                               announced + "\r\n\r\n" + document},
                              Pieces::Whole);
        m_f->go(addressOf(server));
        TextPane *pane = m_f->form->ui().rawDocument;
        QCOMPARE(pane->bytes(), document);
        QCOMPARE(pane->length(), int(document.size()));
        QCOMPARE(pane->SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH), long(document.size()));
    }

    void cancelMidDocument() {
        ScriptedServer server({page.left(page.size() - 5)}, Pieces::Whole);
        server.setKeepOpen(true);
        const QByteArray address = addressOf(server, "me:pw@");
        QString overlayAddress;
        onFirstPiece([&] {
            overlayAddress = m_f->form->ui().overlay->addressLabel()->text();
            m_f->form->ui().httpCancel->click();
        });
        m_f->go(address);

        QCOMPARE(overlayAddress,
                 QStringLiteral("http://me:****@127.0.0.1:%1/p.htm").arg(server.port()));
        QList<QByteArray> log = pageLog(address);
        log.last() = "*** Request Error #3";
        log[4] = "    Document Location: " + addressOf(server, "me:****@");
        QCOMPARE(m_f->form->ui().httpLog->listLines(), log);
        QCOMPARE(m_f->form->ui().rawDocument->bytes(), pageDocument.left(pageDocument.size() - 5));
        QVERIFY(m_f->form->ui().overlay->isHidden());
        QVERIFY(!client()->busy());
    }

    // The context menu reads the selection from the pane as it opens: after a toolbar Copy
    // (which selects all) and a new fetch, nothing is selected and Copy must not empty the
    // clipboard.
    void contextMenuCopyFollowsTheSelectionNow() {
        ScriptedServer server({page, page}, Pieces::Whole);
        m_f->go(addressOf(server));
        TextPane *pane = m_f->form->ui().rawDocument;
        m_f->form->ui().rawDocumentToolbar->copyButton()->click();
        m_f->form->rawContextMenuAboutToShow();
        QVERIFY(m_f->form->ui().actions.copySelection->isEnabled());

        m_f->go(addressOf(server));
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        m_f->form->rawContextMenuAboutToShow();
        QVERIFY(!m_f->form->ui().actions.copySelection->isEnabled());
        m_f->form->ui().actions.copySelection->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        pane->SendScintilla(QsciScintillaBase::SCI_SETSEL, 1L, 3L);
        m_f->form->rawContextMenuAboutToShow();
        QVERIFY(m_f->form->ui().actions.copySelection->isEnabled());
    }

    // Each request of the fetch gets a timeline row as it happens; File saves them as a HAR.
    void timelineAndArchive() {
        ScriptedServer server({page}, Pieces::Whole);
        const QByteArray target = addressOf(server);
        server.setReplies({"HTTP/1.0 302 Found\r\nLocation: " + target + "\r\n\r\n", page});
        const QByteArray first = "http://127.0.0.1:" + QByteArray::number(server.port()) + "/old";
        m_f->go(first);

        HopTimeline *timeline = m_f->form->ui().timeline;
        QCOMPARE(m_f->form->ui().logTabs->count(), 2);
        QCOMPARE(m_f->form->ui().logTabs->tabText(1), QStringLiteral("Timeline"));
        QCOMPARE(timeline->rowCount(), 2);
        QCOMPARE(timeline->item(0, HopTimeline::Address)->text(), QString::fromLatin1(first));
        QCOMPARE(timeline->item(0, HopTimeline::Status)->text(), QStringLiteral("302"));
        // The address actually requested, with its port; the log's "*** to: " line keeps its own
        // form, which the tooltip names.
        QCOMPARE(timeline->item(1, HopTimeline::Address)->text(), QString::fromLatin1(target));
        QCOMPARE(timeline->item(1, HopTimeline::Address)->toolTip(),
                 QString::fromLatin1(target) +
                     QStringLiteral("\nin the log: http://127.0.0.1/p.htm"));
        QCOMPARE(timeline->item(1, HopTimeline::Status)->text(), QStringLiteral("200"));
        QCOMPARE(timeline->item(1, HopTimeline::DocumentBytes)->text(),
                 QString::number(pageDocument.size()));
        QCOMPARE(timeline->item(1, HopTimeline::Remote)->text(),
                 QStringLiteral("127.0.0.1:%1").arg(server.port()));
        // Phase ends in order, the last one inside the waterfall's scale.
        const QVariantList marks =
            timeline->item(1, HopTimeline::Waterfall)->data(HopTimeline::WaterfallRole).toList();
        QCOMPARE(marks.size(), 6);
        qint64 previous = 0;
        for (int i = 1; i < marks.size(); ++i) {
            if (marks.at(i).toLongLong() < 0)
                continue; // no TLS on plain http
            QVERIFY(marks.at(i).toLongLong() >= previous);
            previous = marks.at(i).toLongLong();
        }
        QVERIFY(marks.at(0).toLongLong() + previous <= timeline->scale());

        m_f->form->fileMenuAboutToShow();
        QVERIFY(m_f->form->ui().actions.saveHar->isEnabled());
        m_f->dialogs.fileAnswers.enqueue(m_f->path("fetch.har"));
        m_f->form->ui().actions.saveHar->trigger();
        QFile file(m_f->path("fetch.har"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject log = QJsonDocument::fromJson(file.readAll())
                                    .object()
                                    .value(QStringLiteral("log"))
                                    .toObject();
        QCOMPARE(log.value(QStringLiteral("version")).toString(), QStringLiteral("1.2"));
        const QJsonArray entries = log.value(QStringLiteral("entries")).toArray();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(1)
                     .toObject()
                     .value(QStringLiteral("response"))
                     .toObject()
                     .value(QStringLiteral("status"))
                     .toInt(),
                 200);
        QCOMPARE(m_f->dialogs.fileDialogs.constLast().defaultSuffix, QStringLiteral("har"));
        // The archive is proposed as HOST.har, then in the folder last used; only overwriting
        // asks first.
        QCOMPARE(m_f->dialogs.fileDialogs.constLast().lastName, QStringLiteral("127.0.0.1.har"));
        QVERIFY(m_f->dialogs.fileDialogs.constLast().confirmOverwrite);
        QVERIFY(!m_f->dialogs.fileDialogs.constLast().confirmCreate);
        m_f->dialogs.fileAnswers.enqueue(QString());
        m_f->form->ui().actions.saveHar->trigger();
        QCOMPARE(m_f->dialogs.fileDialogs.constLast().lastName, m_f->path("127.0.0.1.har"));
        // Ctrl+Shift+H saves the archive with the menu closed, its entry enabled by the same rules.
        m_f->form->ui().actions.saveHar->setEnabled(false);
        const qsizetype asked = m_f->dialogs.fileDialogs.size();
        m_f->dialogs.fileAnswers.enqueue(QString());
        m_f->form->activateWindow();
        QTRY_VERIFY(m_f->form->isActiveWindow());
        QTest::keyClick(m_f->form.get(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_f->dialogs.fileDialogs.size(), asked + 1);

        // A click on a header sorts by that column, a second the other way; rows keep their hops.
        Q_EMIT timeline->horizontalHeader()->sectionClicked(HopTimeline::Status);
        QCOMPARE(timeline->rowOf(1), 0);
        QCOMPARE(timeline->item(0, HopTimeline::Status)->text(), QStringLiteral("200"));
        Q_EMIT timeline->horizontalHeader()->sectionClicked(HopTimeline::Status);
        QCOMPARE(timeline->rowOf(1), 1);
        // Copies: the row, the address, the request as a curl command.
        timeline->selectRow(timeline->rowOf(1));
        QCOMPARE(timeline->selectedAddress(), QString::fromLatin1(target));
        QVERIFY(timeline->selectedCurlCommand().startsWith(
            QLatin1String("curl --http1.0 -H 'Accept: ")));
        QVERIFY(timeline->selectedCurlCommand().endsWith(
            QLatin1Char('\'') + QString::fromLatin1(target) + QLatin1Char('\'')));
        QTest::keyClick(timeline, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), timeline->selectedRowsText());
        QVERIFY(timeline->selectedRowsText().startsWith(QString::fromLatin1(target) +
                                                        QStringLiteral("\t200\t")));
        // The bar's words for a screen reader, and the fetch's total under the table.
        QTableWidgetItem *bar = timeline->item(timeline->rowOf(1), HopTimeline::Waterfall);
        QCOMPARE(bar->data(Qt::AccessibleTextRole).toString(), bar->toolTip());
        const auto *total = m_f->form->findChild<QLabel *>(QStringLiteral("TimelineTotal"));
        QVERIFY(total);
        QVERIFY2(total->text().startsWith(QLatin1String("2 requests, ")),
                 qPrintable(total->text()));

        // A new fetch starts a new timeline.
        m_f->form->setMode(TForm1::HttpMode);
        ScriptedServer again({page}, Pieces::Whole);
        m_f->go(addressOf(again));
        QCOMPARE(timeline->rowCount(), 1);
    }

    // A hop's row runs to its end, whatever ended it; the phase it was cut in carries the rest.
    void timelineRowCoversTheHop_data() {
        QTest::addColumn<HopTiming>("hop");
        QTest::addColumn<QVariantList>("marks");
        QTest::addColumn<QString>("phases");
        QTest::newRow("done") << timed(false, 1000, 3000, -1, 3500, 10000, 12000, 12100)
                              << QVariantList{0, 1000, 3000, -1, 10000, 12000}
                              << QStringLiteral(
                                     "lookup 1.0 ms, connect 2.0 ms, wait 7.0 ms, download 2.0 ms");
        QTest::newRow("timed out waiting for the reply")
            << timed(false, 1000, 3000, -1, 3500, -1, -1, 1003500)
            << QVariantList{0, 1000, 3000, -1, 1003500, -1}
            << QStringLiteral("lookup 1.0 ms, connect 2.0 ms, wait 1000.5 ms");
        QTest::newRow("reply stalled, then timed out")
            << timed(false, 1000, 3000, -1, 3500, 10000, 2010000, 2010000)
            << QVariantList{0, 1000, 3000, -1, 10000, 2010000}
            << QStringLiteral("lookup 1.0 ms, connect 2.0 ms, wait 7.0 ms, download 2000.0 ms");
        QTest::newRow("handshake timed out")
            << timed(true, 1000, 3000, -1, -1, -1, -1, 3003000)
            << QVariantList{0, 1000, 3000, 3003000, -1, -1}
            << QStringLiteral("lookup 1.0 ms, connect 2.0 ms, TLS 3000.0 ms");
        QTest::newRow("refused") << timed(false, 400, -1, -1, -1, -1, -1, 9000)
                                 << QVariantList{0, 400, 9000, -1, -1, -1}
                                 << QStringLiteral("lookup 0.4 ms, connect 8.6 ms");
        QTest::newRow("lookup cancelled")
            << timed(false, -1, -1, -1, -1, -1, -1, 30000) << QVariantList{0, 30000, -1, -1, -1, -1}
            << QStringLiteral("lookup 30.0 ms");
    }
    void timelineRowCoversTheHop() {
        QFETCH(HopTiming, hop);
        QFETCH(QVariantList, marks);
        QFETCH(QString, phases);
        HopTimeline timeline;
        timeline.showHop(0, hop);
        QTableWidgetItem *bar = timeline.item(0, HopTimeline::Waterfall);
        QVariantList shown;
        for (const QVariant &mark : bar->data(HopTimeline::WaterfallRole).toList())
            shown.append(mark.toLongLong());
        QVariantList expected;
        for (const QVariant &mark : marks)
            expected.append(mark.toLongLong());
        QCOMPARE(shown, expected);
        QCOMPARE(bar->toolTip(), phases);
        QCOMPARE(timeline.scale(), hop.lastByte >= 0 ? hop.lastByte : hop.ended);
    }

    // A cut hop says how it ended, in its Status cell, its tooltip and a red cap on the bar.
    void timelineMarksFailures_data() {
        QTest::addColumn<HopTiming>("hop");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("phases");
        QTest::newRow("certificate refused")
            << ended(timed(true, 200, 5200, -1, -1, -1, -1, 19800), HopTiming::End::Failed, 0,
                     12038)
            << QStringLiteral("failed: #12038")
            << QStringLiteral("lookup 0.2 ms, connect 5.0 ms, TLS 14.6 ms; failed (#12038) during "
                              "TLS");
        QTest::newRow("timed out waiting")
            << ended(timed(false, 1000, 3000, -1, 3500, -1, -1, 1003500), HopTiming::End::Failed, 0,
                     10060)
            << QStringLiteral("failed: #10060")
            << QStringLiteral(
                   "lookup 1.0 ms, connect 2.0 ms, wait 1000.5 ms; failed (#10060) during wait");
        QTest::newRow("TLS fault inside the document")
            << ended(timed(true, 1000, 2000, 3000, 3100, 4000, 9000, 9000), HopTiming::End::Failed,
                     200, 12157)
            << QStringLiteral("200 failed: #12157")
            << QStringLiteral(
                   "lookup 1.0 ms, connect 1.0 ms, TLS 1.0 ms, wait 1.0 ms, download 5.0 ms; "
                   "failed (#12157)");
        QTest::newRow("an error page is a status, not a failure")
            << ended(timed(false, 1000, 2000, -1, 2100, 3000, 4000, 4000), HopTiming::End::Failed,
                     404, 404)
            << QStringLiteral("404")
            << QStringLiteral("lookup 1.0 ms, connect 1.0 ms, wait 1.0 ms, download 1.0 ms");
        QTest::newRow("cancelled during the lookup")
            << ended(timed(false, -1, -1, -1, -1, -1, -1, 30000), HopTiming::End::Aborted, 0, 0)
            << QStringLiteral("cancelled")
            << QStringLiteral("lookup 30.0 ms; cancelled during lookup");
    }
    void timelineMarksFailures() {
        QFETCH(HopTiming, hop);
        QFETCH(QString, status);
        QFETCH(QString, phases);
        HopTimeline timeline;
        timeline.showHop(0, hop);
        QCOMPARE(timeline.item(0, HopTimeline::Status)->text(), status);
        QCOMPARE(timeline.item(0, HopTimeline::Waterfall)->toolTip(), phases);
        // The red cap is drawn for failures only.
        timeline.resize(900, 200);
        timeline.setColumnWidth(HopTimeline::Waterfall, 300);
        QImage shot(timeline.viewport()->size(), QImage::Format_RGB32);
        timeline.viewport()->render(&shot);
        const QRect cell = timeline.visualItemRect(timeline.item(0, HopTimeline::Waterfall));
        bool red = false;
        for (int x = cell.left(); x <= cell.right(); ++x)
            red = red || shot.pixelColor(x, cell.center().y()) == WaterfallDelegate::failedColor();
        QCOMPARE(red, status.contains(QLatin1String("failed")));
    }

    // The time axis ticks at 1, 2 or 5 times a power of ten milliseconds, far enough apart.
    void timelineAxisSteps_data() {
        QTest::addColumn<qint64>("scale");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("step");
        QTest::newRow("1.2 s over 300 px") << qint64(1234567) << 300 << 500.0;
        QTest::newRow("40 ms over 220 px") << qint64(40000) << 220 << 20.0;
        QTest::newRow("3 s over 600 px") << qint64(3000000) << 600 << 500.0;
        QTest::newRow("narrow: one tick at most") << qint64(40000) << 30 << 50.0;
    }
    void timelineAxisSteps() {
        QFETCH(qint64, scale);
        QFETCH(int, width);
        QFETCH(double, step);
        QCOMPARE(TimelineHeader::tickStepMs(scale, width), step);
    }

    // A running hop's bar grows with the time that passes: its first phase does not take the
    // whole width, and the scale reaches the present.
    void timelineRunningHopGrows() {
        HopTiming hop = timed(false, 200, -1, -1, -1, -1, -1, -1);
        hop.started = QDateTime::currentDateTimeUtc().addMSecs(-1000);
        HopTimeline timeline;
        timeline.showHop(0, hop);
        QVERIFY(timeline.scale() >= 1000000);
        const QVariantList marks =
            timeline.item(0, HopTimeline::Waterfall)->data(HopTimeline::WaterfallRole).toList();
        QCOMPARE(marks.at(1).toLongLong(), 200);
        QVERIFY(marks.at(2).toLongLong() >= 1000000);
        QVERIFY(timeline.item(0, HopTimeline::Waterfall)
                    ->toolTip()
                    .endsWith(QLatin1String("; running")));
        const qint64 before = timeline.scale();
        QTRY_VERIFY(timeline.scale() > before);
        // Once the hop has ended, its row stands still.
        hop.connected = 900;
        hop.ended = 1000;
        hop.end = HopTiming::End::Aborted;
        timeline.showHop(0, hop);
        const QString tip = timeline.item(0, HopTimeline::Waterfall)->toolTip();
        QCOMPARE(tip, QStringLiteral("lookup 0.2 ms, connect 0.7 ms, wait 0.1 ms; cancelled during "
                                     "wait"));
    }

    void goDuringFetchAbortsItFirst() {
        ScriptedServer first({page.left(page.size() - 5)}, Pieces::Whole);
        first.setKeepOpen(true);
        ScriptedServer second({page}, Pieces::Whole);
        const QByteArray secondAddress = addressOf(second);
        QSignalSpy done(client(), &THttpCli::OnRequestDone);
        onFirstPiece([&] {
            m_f->form->ui().address->setAddress(secondAddress);
            m_f->form->ui().goButton->click();
        });
        m_f->go(addressOf(first));

        QCOMPARE(done.size(), 2);
        QCOMPARE(done.at(0).at(1).value<quint16>(), quint16(3));
        QCOMPARE(done.at(1).at(1).value<quint16>(), quint16(0));
        // The nested fetch emptied the panes before it ran.
        QCOMPARE(m_f->form->ui().httpLog->listLines(), pageLog(secondAddress));
        QCOMPARE(m_f->form->ui().rawDocument->bytes(), pageDocument);
        QVERIFY(m_f->form->ui().overlay->isHidden());
        QCOMPARE(first.requests().size(), 1);
        QCOMPARE(second.requests().size(), 1);
    }

    // The request choice is sent, kept in a settings file beside the history (never in the
    // history) and chosen again by the next window.
    void requestChoiceKeptAcrossRestarts() {
        QCOMPARE(m_f->form->ui().actions.requestAs.at(0)->isChecked(), true);
        m_f->form->ui().actions.requestAs.at(int(RequestOptions::Profile::Crawler))->trigger();
        ScriptedServer server({page}, Pieces::Whole);
        m_f->go(addressOf(server));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().constFirst().startsWith("GET /p.htm HTTP/1.1\r\n"));
        QVERIFY(server.requests().constFirst().contains("\r\nUser-Agent: Mozilla/5.0 "
                                                        "(compatible; Googlebot/2.1; "));
        QFile settings(m_f->path("vantorel.ini"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("profile=crawler"));
        QFile history(m_f->path("url_list.cfg"));
        QVERIFY(!history.open(QIODevice::ReadOnly) || !history.readAll().contains("crawler"));

        m_f->form = std::make_unique<TForm1>(m_f->dialogs, m_f->shell);
        m_f->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f->form.get()));
        QVERIFY(m_f->form->ui()
                    .actions.requestAs.at(int(RequestOptions::Profile::Crawler))
                    ->isChecked());
        QCOMPARE(m_f->form->httpFetch()->requestOptions().profile,
                 RequestOptions::Profile::Crawler);
    }

    // The custom request's lines go with the custom request only; the settings keep them while
    // another profile is chosen.
    void customLinesOnlyWithTheCustomRequest() {
        RequestOptions custom;
        custom.profile = RequestOptions::Profile::Custom;
        custom.method = "HEAD";
        custom.userAgent = "Tester/9";
        custom.headerLines = {"X-Debug-Token: abc123"};
        QVERIFY(RequestSettings::save(m_f->path("vantorel.ini"), custom));
        m_f->form = std::make_unique<TForm1>(m_f->dialogs, m_f->shell);
        m_f->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f->form.get()));
        m_f->form->setMode(TForm1::HttpMode);
        auto entry = [this](const char *name) {
            return m_f->form->findChild<QAction *>(QLatin1String("RequestAs_") +
                                                   QLatin1String(name));
        };
        QVERIFY(entry("custom")->isChecked());

        ScriptedServer server({page, page, page}, Pieces::Whole);
        for (const char *profile : {"browser", "crawler", "custom"}) {
            entry(profile)->trigger();
            QVERIFY(entry(profile)->isChecked());
            m_f->go(addressOf(server));
            QCOMPARE(RequestSettings::load(m_f->path("vantorel.ini")).headerLines,
                     custom.headerLines);
        }
        QCOMPARE(server.requests().size(), 3);
        for (int i = 0; i < 2; ++i) {
            const QByteArray &sent = server.requests().at(i);
            QVERIFY2(sent.startsWith("GET /p.htm HTTP/1.1\r\n"), sent.constData());
            QVERIFY2(!sent.contains("X-Debug-Token") && !sent.contains("Tester/9"),
                     sent.constData());
        }
        const QByteArray &sent = server.requests().at(2);
        QVERIFY2(sent.startsWith("HEAD /p.htm HTTP/1.1\r\n"), sent.constData());
        QVERIFY(sent.contains("\r\nUser-Agent: Tester/9\r\n"));
        QVERIFY(sent.contains("\r\nX-Debug-Token: abc123\r\n"));
    }

    // A chunked reply: the pane shows the wire bytes, the switch the decoded body (which Save
    // and Copy then take) and back; the Timeline's detail shows the request as sent, its
    // password masked, and the response's header lines.
    void decodedSwitchAndRequestDetail() {
        m_f->form->ui().actions.requestAs.at(int(RequestOptions::Profile::Browser))->trigger();
        const QByteArray body = "5\r\nhello\r\n0\r\nX-T: 1\r\n\r\n";
        ScriptedServer server({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + body},
                              Pieces::ByteByByte);
        m_f->go(addressOf(server, "me:secret@"));
        const MainWindowUi &ui = m_f->form->ui();
        QVERIFY(ui.httpLog->listLines().contains(
            "    Decoded: chunked: " + QByteArray::number(body.size()) + " -> 5 bytes"));
        QCOMPARE(ui.rawDocument->bytes(), body);
        ui.rawDecoded->click();
        QCOMPARE(ui.rawDocument->bytes(), QByteArray("hello"));
        ui.rawDecoded->click();
        QCOMPARE(ui.rawDocument->bytes(), body);

        const QString detail = ui.hopDetail->toPlainText();
        QVERIFY2(detail.startsWith(QStringLiteral("GET /p.htm HTTP/1.1\nHost: 127.0.0.1:")),
                 qPrintable(detail));
        QVERIFY(detail.contains(QStringLiteral("\nAuthorization: Basic ****\n")));
        QVERIFY(!detail.contains(QString::fromLatin1(QByteArray("me:secret").toBase64())));
        QVERIFY(detail.endsWith(
            QStringLiteral("\n\nHTTP/1.1 200 OK\nTransfer-Encoding: chunked\nX-T: 1\n")));
    }

    // The note under the decoded view says why the pane shows the bytes as received, or where
    // decoding stopped; nothing while the switch is off or when the body decoded whole.
    void decodedNote_data() {
        QTest::addColumn<RequestOptions::Profile>("profile");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<QString>("note");
        const QByteArray gzipHead = QByteArray::fromHex("1f8b0800000000000003");
        // One stored block "hello", then a wrong CRC: zlib gives the five bytes, then fails.
        const QByteArray badCrc = gzipHead + QByteArray::fromHex("010500faff") + "hello" +
                                  QByteArray(4, '\0') + QByteArray::fromHex("05000000");
        QTest::newRow("design request, gzipped anyway")
            << RequestOptions::Profile::Design
            << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + badCrc << badCrc
            << QStringLiteral("Not decoded (gzip): the design request reads the reply as sent and "
                              "decodes nothing. Choose a browser or crawler request (Command > "
                              "Request As) to see the body decoded.");
        QTest::newRow("corrupt stream")
            << RequestOptions::Profile::Browser
            << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + badCrc << QByteArray("hello")
            << QStringLiteral("Decoding stopped: corrupt gzip stream (incorrect data check); the "
                              "raw bytes are kept. The decoded view ends there, after 5 decoded "
                              "bytes of the 28 received.");
        QTest::newRow("unknown coding")
            << RequestOptions::Profile::Browser
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: zstd\r\n\r\nzzzz")
            << QByteArray("zzzz")
            << QStringLiteral("Not decoded: the content coding zstd is not one this program "
                              "undoes (gzip, deflate, br); the pane shows the bytes as received.");
        QTest::newRow("decoded whole")
            << RequestOptions::Profile::Browser
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "2\r\nok\r\n0\r\n\r\n")
            << QByteArray("ok") << QString();
    }

    void decodedNote() {
        QFETCH(RequestOptions::Profile, profile);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, shown);
        QFETCH(QString, note);
        const MainWindowUi &ui = m_f->form->ui();
        ui.actions.requestAs.at(int(profile))->trigger();
        ScriptedServer server({reply}, Pieces::Whole);
        m_f->go(addressOf(server));
        QVERIFY(ui.rawNote->isHidden());
        ui.rawDecoded->click();
        QCOMPARE(ui.rawDocument->bytes(), shown);
        QCOMPARE(ui.rawNote->text(), note);
        QCOMPARE(ui.rawNote->isHidden(), note.isEmpty());
        ui.rawDecoded->click();
        QVERIFY(ui.rawNote->isHidden());
    }

    // Edit Request... takes the fields only when they pass the checks.
    void editRequestRefusesInjection() {
        RequestDialog dialog(RequestOptions(), m_f->form.get());
        dialog.findChild<QLineEdit *>(QStringLiteral("userAgent"))->setText(QStringLiteral("me/1"));
        auto *lines = dialog.findChild<QPlainTextEdit *>(QStringLiteral("headerLines"));
        lines->setPlainText(QStringLiteral("X-A: 1\nHost: evil"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("fault"))->text().isEmpty());
        lines->setPlainText(QStringLiteral("X-A: 1\n\nAccept: */*"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.options().profile, RequestOptions::Profile::Custom);
        QCOMPARE(dialog.options().userAgent, QByteArray("me/1"));
        QCOMPARE(dialog.options().headerLines, (QList<QByteArray>{"X-A: 1", "Accept: */*"}));
    }

    // The fault names its line (blank lines count, as the box shows them), is announced, and goes
    // with the next edit; Tab in the header box moves on instead of typing a tab.
    void editRequestFaultNamesItsLine() {
        RequestDialog dialog(RequestOptions(), m_f->form.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *lines = dialog.findChild<QPlainTextEdit *>(QStringLiteral("headerLines"));
        auto *fault = dialog.findChild<QLabel *>(QStringLiteral("fault"));
        lines->setPlainText(QStringLiteral("X-A: 1\n\nno colon here\nHost: evil"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(
            fault->text(),
            QStringLiteral("Header line 3, \"no colon here\": a header line is 'Name: value'"));
        QVERIFY(fault->isVisible());
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(fault);
        QCOMPARE(spoken->role(), QAccessible::AlertMessage);
        QCOMPARE(spoken->text(QAccessible::Name), fault->text());
        QCOMPARE(lines->textCursor().selectedText(), QStringLiteral("no colon here"));

        QTest::keyClick(lines, Qt::Key_Home);
        QTest::keyClicks(lines, QStringLiteral("X-B:"));
        QVERIFY(fault->text().isEmpty());
        QVERIFY(fault->isHidden());
        dialog.accept();
        QCOMPARE(fault->text(), QStringLiteral("Header line 4, \"Host: evil\": Host is the "
                                               "client's own line and cannot be set"));

        lines->setFocus();
        QTRY_VERIFY(lines->hasFocus());
        QTest::keyClick(lines, Qt::Key_Tab);
        QVERIFY(!lines->toPlainText().contains(QLatin1Char('\t')));
        QVERIFY(!lines->hasFocus());
    }

    // Three of the Timeline's rows stay in view in every size the window takes, maximised and
    // the smallest it allows.
    void timelineKeepsRowsInView_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("first size") << QSize() << false;
        QTest::newRow("maximised") << QSize() << true;
        QTest::newRow("smallest") << QSize(1, 1) << false;
        QTest::newRow("wide and low") << QSize(1600, 200) << false;
    }
    void timelineKeepsRowsInView() {
        QFETCH(QSize, size);
        QFETCH(bool, maximised);
        TForm1 &form = *m_f->form;
        if (maximised)
            form.showMaximized();
        else if (size.isValid())
            form.resize(size);
        const MainWindowUi &ui = form.ui();
        ui.logTabs->setCurrentIndex(1);
        HopTimeline *timeline = ui.timeline;
        const int needed = timeline->horizontalHeader()->height() +
                           3 * timeline->verticalHeader()->defaultSectionSize();
        QTRY_VERIFY2(
            timeline->isVisible() &&
                timeline->viewport()->height() + timeline->horizontalHeader()->height() >= needed,
            qPrintable(
                QStringLiteral("%1 of %2")
                    .arg(timeline->viewport()->height() + timeline->horizontalHeader()->height())
                    .arg(needed)));
    }

    // Tab leaves the Timeline for the detail pane, whatever row is current.
    void timelineTabLeavesTheTable() {
        ScriptedServer server({page}, Pieces::Whole);
        m_f->go(addressOf(server));
        const MainWindowUi &ui = m_f->form->ui();
        ui.logTabs->setCurrentIndex(1);
        QApplication::setActiveWindow(m_f->form.get());
        ui.timeline->setFocus();
        QTRY_VERIFY(ui.timeline->hasFocus());
        ui.timeline->setCurrentCell(0, 0);
        QTest::keyClick(ui.timeline, Qt::Key_Tab);
        QTRY_VERIFY(ui.hopDetail->hasFocus());
    }

    // Compare Browser and Crawler: both requests, then the dialog with the verdict. Each body is
    // read in its character set (UTF-8 by its Content-Type here: "f\xc3\xbcr" is "f\u00fcr"), and a
    // status reached through a relocation shows the relocation.
    void compareShowsTheVerdict() {
        ScriptedServer server({}, Pieces::Whole);
        const QByteArray there = "http://127.0.0.1:" + QByteArray::number(server.port()) + "/b";
        server.setReplies({"HTTP/1.1 301 Moved Permanently\r\nLocation: " + there + "\r\n\r\n",
                           "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                           "<p>f\xc3\xbcr</p>\n",
                           "HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\n\r\nno"});
        m_f->form->ui().address->setAddress(addressOf(server));
        m_f->form->ui().actions.compare->trigger();
        QCOMPARE(server.requests().size(), 3);
        QVERIFY(server.requests().at(2).contains("Googlebot/2.1"));
        CompareDialog *dialog = m_f->form->findChild<CompareDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->verdict()->text(), QStringLiteral("Verdict: different content"));
        QCOMPARE(dialog->table()->item(0, 1)->text(),
                 QStringLiteral("301 Moved Permanently -> 200 OK"));
        QCOMPARE(dialog->table()->item(0, 2)->text(), QStringLiteral("403 Forbidden"));
        const QString diff = dialog->diff()->toPlainText();
        QVERIFY2(diff.contains(QStringLiteral("\n-<p>f\u00fcr</p>\n")), qPrintable(diff));
        QVERIFY(diff.contains(QStringLiteral("\n+no\n")));
    }
};

int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    HttpFetchGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_httpfetchgui.moc"
