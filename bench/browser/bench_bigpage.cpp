// Browser mode on a large page: the longest event-loop stall while a page of SIZE MB loads, its
// lists are built and its body is captured, and the time from Cancel to the window answering
// again, for a 1 MB page and a 64 MB page served from a loopback server on its own thread.
// Goals: no stall over 200 ms, Cancel honoured within 1 s. The ratios are against the ideal
// 200 ms and against the same figure for the 1 MB page, measured in the same run.
// Usage: bench_bigpage [RUNS] [SIZE_MB...]   (default 3 runs, sizes 1 and 64)

#include "app/browsermode.h"
#include "app/mainwindow.h"
#include "app/scriptmarksmode.h"
#include "app/vantorelapplication.h"
#include "browser/engineenvironment.h"
#include "browser/htmleditcontrol.h"
#include "browser/servedpagereader.h"
#include "browser/webbrowser.h"
#include "common/measure.h"
#include "common/nodialogs.h"
#include "common/noshell.h"
#include "common/pageserver.h"
#include "common/stallprobe.h"
#include "text/programfolder.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/statusoverlay.h"
#include "ui/textpane.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Markup as pages have it: short lines, each with a link of its own and an entity, so the
// hyperlink list has a line per line of markup.
QByteArray bigPage(int megabytes) {
    const QByteArray head = "<!DOCTYPE html><html><head><title>big</title></head><body>\n";
    const QByteArray tail = "</body></html>\n";
    const qsizetype size = qsizetype(megabytes) * 1024 * 1024;
    QByteArray page;
    page.reserve(size);
    page += head;
    for (qint64 n = 0;; ++n) {
        const QByteArray line = "<p class=\"row\">A line of markup, <a href=\"/page-" +
                                QByteArray::number(n) + ".htm\">a link</a> &amp; some text.</p>\n";
        if (page.size() + line.size() + tail.size() > size)
            break;
        page += line;
    }
    page += tail;
    return page;
}

struct LoadFigures {
    double stall = 0;  // longest stall from Go! to the body and lists shown, ms
    double busy = 0;   // the most the window's thread worked within one stall, ms
    double total = 0;  // Go! to the body and lists shown, s
    double cancel = 0; // Cancel to the event loop's next turn, ms
    double after = 0;  // longest stall in the second after Cancel, ms
    bool complete = true;
};

} // namespace

int main(int argc, char **argv) {
    EngineEnvironment::prepareHeadless();
    VantorelApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {1, 64};

    QThread serverThread;
    serverThread.start();
    // /big/N: a page of N MB.
    QHash<int, QByteArray> pages;
    auto *server =
        new PageServer([pages](const QByteArray &target) mutable -> std::optional<QByteArray> {
            if (!target.startsWith("/big/"))
                return std::nullopt;
            const int mb = target.mid(5).split('?').value(0).toInt();
            if (!pages.contains(mb))
                pages.insert(mb, bigPage(mb));
            return pages.value(mb);
        });
    server->moveToThread(&serverThread);
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server->port()) + "/big/";

    QTemporaryDir dir;
    ProgramFolder::setOverride(dir.path() + QLatin1Char('/'));
    NoDialogs dialogs;
    NoShell shell;
    TForm1 form(dialogs, shell);
    form.resize(1000, 700);
    form.show();
    form.setMode(TForm1::BrowserModeTab);
    Measure::StallProbe probe(&form);
    int serial = 0;

    // Go! on the page; the lists, the body and the scripts-off read all in.
    auto load = [&](int mb, LoadFigures &f) {
        BrowserMode *mode = form.browserMode();
        int lists = 0;
        QObject context;
        QObject::connect(mode, &BrowserMode::extractionDone, &context, [&] { ++lists; });
        form.ui().parsedBody->clearPane();
        form.ui().address->setAddress(base + QByteArray::number(mb) + "?" +
                                      QByteArray::number(++serial));
        QElapsedTimer t;
        t.start();
        if (qEnvironmentVariableIsSet("BENCH_TRACE")) {
            auto trace = [&t](const char *what) {
                return [&t, what] {
                    std::fprintf(stderr, "%8lld ms %s\n", t.elapsed(), what);
                };
            };
            QObject::connect(mode->browser(), &WebBrowser::DownloadBegin, &context, trace("begin"));
            QObject::connect(mode->browser(), &WebBrowser::DownloadComplete, &context,
                             trace("complete"));
            QObject::connect(mode->browser(), &WebBrowser::DocumentComplete, &context,
                             trace("document"));
            QObject::connect(mode, &BrowserMode::extractionDone, &context, trace("lists"));
            QObject::connect(mode->editControl(), &HtmlEditControl::DocumentComplete, &context,
                             trace("body"));
            QObject::connect(form.scriptMarks()->reader(), &ServedPageReader::read, &context,
                             trace("served"));
        }
        probe.reset();
        const int errorsBefore = dialogs.errors;
        ErrorHandler::run([&] { form.goClicked(); });
        f.complete = Measure::waitFor(
            [&] {
                TextPane *body = form.ui().parsedBody;
                if (dialogs.errors > errorsBefore)
                    return !mode->editControlBusy() && !form.scriptMarks()->isReading();
                return lists > 0 && !mode->editControlBusy() && !form.ui().overlay->isVisible() &&
                       !form.scriptMarks()->isReading() && body->length() == body->bytes().size();
            },
            600000);
        f.complete = f.complete && dialogs.errors == errorsBefore;
        f.total = double(t.elapsed()) / 1e3;
        f.stall = probe.longest();
        f.busy = probe.longestBusy();
    };
    // Go! on the page, Cancel once `when` holds (or after `ms`), then one more second.
    auto cancelDuring = [&](int mb, const std::function<bool()> &when, int ms, LoadFigures &f) {
        form.ui().address->setAddress(base + QByteArray::number(mb) + "?" +
                                      QByteArray::number(++serial));
        ErrorHandler::run([&] { form.goClicked(); });
        Measure::waitFor(when, ms);
        QElapsedTimer t;
        t.start();
        bool turned = false;
        QTimer::singleShot(0, &form, [&] { turned = true; });
        ErrorHandler::run([&] { form.browserCancelClicked(); });
        Measure::waitFor([&] { return turned; }, 600000);
        f.cancel = double(t.nsecsElapsed()) / 1e6;
        probe.reset();
        Measure::waitFor([] { return false; }, 1000);
        f.after = probe.longest();
    };

    // The engine's start is no part of any figure.
    LoadFigures warm;
    load(1, warm);

    for (int mb : sizes) {
        std::vector<double> stall, busy, total, cancelLoad, cancelBody, after;
        bool complete = true;
        qsizetype bodySize = 0;
        for (int run = 0; run < runs; ++run) {
            LoadFigures f;
            load(mb, f);
            complete = complete && f.complete;
            stall.push_back(f.stall);
            busy.push_back(f.busy);
            total.push_back(f.total);
            bodySize = form.ui().parsedBody->bytes().size();

            LoadFigures c;
            cancelDuring(
                mb, [] { return false; }, 1000, c);
            cancelLoad.push_back(c.cancel);
            after.push_back(c.after);
            LoadFigures b;
            BrowserMode *mode = form.browserMode();
            cancelDuring(
                mb, [mode] { return mode->editControlBusy(); }, 600000, b);
            cancelBody.push_back(b.cancel);
            after.push_back(b.after);
        }
        const double s = Measure::median(stall);
        QByteArray each;
        for (double one : stall)
            each += (each.isEmpty() ? "" : ", ") + QByteArray::number(one, 'f', 0);
        std::printf("%d MB: body %lld bytes%s, Go! to shown %.2f s, longest stall %.0f ms "
                    "(runs: %s; ratio to the ideal 200 ms %.2f), the window's thread busy at "
                    "most %.0f ms within one stall\n",
                    mb, static_cast<long long>(bodySize), complete ? "" : " (INCOMPLETE)",
                    Measure::median(total), s, each.constData(), s / 200, Measure::median(busy));
        const double cl = Measure::median(cancelLoad), cb = Measure::median(cancelBody);
        std::printf("%d MB: Cancel to responsive %.0f ms while loading, %.0f ms while the body is "
                    "captured (ratio to the goal 1000 ms %.2f); longest stall in the second after "
                    "%.0f ms\n",
                    mb, cl, cb, std::max(cl, cb) / 1000, Measure::median(after));
        std::fflush(stdout);
    }
    form.close();
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
