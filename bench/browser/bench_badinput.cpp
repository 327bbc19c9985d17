// Browser mode on pages whose scripts misbehave: a million elements made by script, one served
// address rewritten ten thousand times, one served link taken out and put back twenty thousand
// times and then on every turn of a timer. Per page, from Go! to the lists shown, the script
// marks made and the Scripts view filled: the window's longest event-loop stall (goal: 200 ms)
// and this process's peak memory (the engine's processes apart). Each is set against the same
// page without the misbehaviour in the same run: the million elements as served markup, the other
// two with their scripts told to do nothing. Figures are medians of RUNS runs.
// Usage: bench_badinput [RUNS] [ELEMENTS]   (default 3 runs, 1,000,000 elements)

#include "app/browsermode.h"
#include "app/mainwindow.h"
#include "app/scriptmarksmode.h"
#include "app/scriptsmode.h"
#include "app/vantorelapplication.h"
#include "browser/engineenvironment.h"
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

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

// The elements manyelements.html makes, as the served document holds them.
QByteArray servedElements(int n) {
    QByteArray page = "<!DOCTYPE html><html><head><title>Many elements</title></head><body>\n"
                      "<a href=\"served.html\" id=\"served\">served</a>\n"
                      "<img src=\"served.png\" alt=\"served\" id=\"picture\">\n<div id=\"box\">";
    page.reserve(qsizetype(n) * 40);
    for (int i = 0; i < n; ++i) {
        const QByteArray at = QByteArray::number(i);
        if (i % 4 < 2)
            page += "<a href=\"item-" + at + ".html\">item " + at + "</a>";
        else if (i % 4 == 2)
            page += "<img alt=\"" + (i % 8 == 2 ? QByteArray() : "picture " + at) +
                    "\" src=\"data:,picture-" + at + "\">";
        else
            page += "<div>row " + at + "</div>";
    }
    page += "</div></body></html>\n";
    return page;
}

struct Figures {
    double stall = 0;  // longest stall from Go! to the Scripts view filled, ms
    double busy = 0;   // the most the window's thread worked within one stall, ms
    double memory = 0; // peak resident memory of this process over the same span, MB
    double total = 0;  // Go! to the Scripts view filled, s
    bool complete = true;
};

} // namespace

int main(int argc, char **argv) {
    EngineEnvironment::prepareHeadless();
    VantorelApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int elements = argc > 2 ? std::max(1, atoi(argv[2])) : 1000000;

    QThread serverThread;
    serverThread.start();
    // The test pages of a folder, and /served-elements?n=N.
    const QString folder = QStringLiteral(VANTOREL_BENCH_PAGES);
    QHash<int, QByteArray> served;
    auto *server = new PageServer(
        [folder, served](const QByteArray &target) mutable -> std::optional<QByteArray> {
            const QByteArray path = target.split('?').value(0);
            if (path == "/served-elements") {
                const int n = target.mid(target.indexOf("n=") + 2).split('&').value(0).toInt();
                if (!served.contains(n))
                    served.insert(n, servedElements(n));
                return served.value(n);
            }
            if (path.endsWith(".html") && !path.contains("..")) {
                QFile file(folder + QString::fromUtf8(path));
                if (file.open(QIODevice::ReadOnly))
                    return file.readAll();
            }
            return std::nullopt;
        });
    server->moveToThread(&serverThread);
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server->port()) + "/";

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

    // Go! on the page; the lists, the body, the marks and the Scripts view (or its note) all in.
    auto load = [&](const QByteArray &page, Figures &f) {
        BrowserMode *mode = form.browserMode();
        int lists = 0, scripts = 0;
        QObject context;
        QObject::connect(mode, &BrowserMode::extractionDone, &context, [&] { ++lists; });
        QObject::connect(form.scripts(), &ScriptsMode::shown, &context, [&] { ++scripts; });
        QObject::connect(form.scriptMarks(), &ScriptMarksMode::marksMissing, &context,
                         [&] { ++scripts; });
        form.ui().parsedBody->clearPane();
        form.ui().address->setAddress(base + page + (page.contains('?') ? "&" : "?") +
                                      "run=" + QByteArray::number(++serial));
        QElapsedTimer t;
        t.start();
        probe.reset();
        Measure::resetPeakMemory();
        const int errorsBefore = dialogs.errors;
        ErrorHandler::run([&] { form.goClicked(); });
        f.complete = Measure::waitFor(
            [&] {
                TextPane *body = form.ui().parsedBody;
                if (dialogs.errors > errorsBefore)
                    return !mode->editControlBusy() && !form.scriptMarks()->isReading();
                return lists > 0 && scripts > 0 && !mode->editControlBusy() &&
                       !form.ui().overlay->isVisible() && body->length() == body->bytes().size();
            },
            600000);
        f.complete = f.complete && dialogs.errors == errorsBefore;
        f.total = double(t.elapsed()) / 1e3;
        f.stall = probe.longest();
        f.busy = probe.longestBusy();
        f.memory = Measure::peakMemoryMb();
    };

    // The engine's start is no part of any figure.
    Figures warm;
    load("rewrites.html?times=0", warm);

    const QByteArray n = QByteArray::number(elements);
    struct Case {
        const char *name;
        QByteArray page;
        QByteArray reference;
    };
    const Case cases[] = {
        {"elements made by script", "manyelements.html?n=" + n, "served-elements?n=" + n},
        {"one address rewritten 10,000 times", "rewrites.html", "rewrites.html?times=0"},
        {"one link taken out and put back", "readded.html", "readded.html?times=0"},
    };
    for (const Case &c : cases) {
        std::vector<double> stall[2], busy[2], memory[2], total[2];
        bool complete = true;
        for (int run = 0; run < runs; ++run) {
            // Alternated, so that neither gets the warmer machine.
            for (int which : {1, 0}) {
                Figures f;
                load(which ? c.reference : c.page, f);
                complete = complete && f.complete;
                stall[which].push_back(f.stall);
                busy[which].push_back(f.busy);
                memory[which].push_back(f.memory);
                total[which].push_back(f.total);
            }
        }
        const double s = Measure::median(stall[0]), sr = Measure::median(stall[1]);
        const double m = Measure::median(memory[0]), mr = Measure::median(memory[1]);
        std::printf("%s%s: longest stall %.0f ms (ratio to the goal 200 ms %.2f; the reference "
                    "%.0f ms), the window's thread busy at most %.0f ms within one stall; peak "
                    "memory %.0f MB (the reference %.0f MB, ratio %.2f); Go! to the Scripts view "
                    "%.2f s (the reference %.2f s)\n",
                    c.name, complete ? "" : " (INCOMPLETE)", s, s / 200, sr,
                    Measure::median(busy[0]), m, mr, mr > 0 ? m / mr : 0, Measure::median(total[0]),
                    Measure::median(total[1]));
        std::fflush(stdout);
    }
    form.close();
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
