// A generated page with 100,000 distinct anchors, 20,000 images, 1,000 META and 1,000 LINK
// elements, loaded several times. Per run: the engine's load (Navigate to document complete), the
// snapshot script (call to result in hand) and our list building (result to the five lists),
// reported as medians with the two ratios the design aims at.

#include "browser/browserpage.h"
#include "browser/pagelists.h"
#include "browser/pagesnapshot.h"
#include "browser/webbrowser.h"
#include "common/measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonValue>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

// Besides sizing the page, this count is the check in main that a snapshot came back whole.
constexpr int anchors = 100000;
constexpr int images = 20000;
constexpr int metas = 1000;
constexpr int links = 1000;

// Builds the whole page in memory with no random part, so each call gives the same bytes and
// separate benchmark runs load the same input.
QByteArray page() {
    QByteArray html = "<!DOCTYPE html><html><head><title>bench</title>\n";
    for (int i = 0; i < metas; ++i)
        html += "<meta name=\"key" + QByteArray::number(i) + "\" content=\"value " +
                QByteArray::number(i) + "\">\n";
    for (int i = 0; i < links; ++i)
        html += "<link rel=\"stylesheet\" href=\"css/sheet-" + QByteArray::number(i) + ".css\">\n";
    html += "</head><body>\n";
    // The article number keeps each address distinct, while the remainder spreads them over 97
    // sections: i = 100 gives section-3/article-100.html.
    for (int i = 0; i < anchors; ++i)
        html += "<a href=\"https://www.example.org/section-" + QByteArray::number(i % 97) +
                "/article-" + QByteArray::number(i) + ".html\">article " + QByteArray::number(i) +
                "</a>\n";
    for (int i = 0; i < images; ++i)
        html += "<img src=\"images/photo-" + QByteArray::number(i) + ".jpg\" alt=\"photo " +
                QByteArray::number(i) + "\">\n";
    html += "</body></html>\n";
    return html;
}

} // namespace

int main(int argc, char **argv) {
    // Qt reads the platform name while QApplication is constructed, so the default has to be in
    // the environment before that. A value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect if set before
    // the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max raises that to 1, so the medians always
    // have at least one value.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    {
        // The file object lives only in this block: its destructor flushes and closes the page
        // before the browser opens it.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(page());
    }

    QList<double> load, script, parse, build;
    QList<QString> results;
    qsizetype lines = 0;
    {
        // Declared before the browser, so it is destroyed after it. Both are gone at the end of
        // this block, before the second round of timing starts.
        QWidget container;
        new QStackedLayout(&container);
        container.resize(1024, 768);
        container.show();
        WebBrowser browser(&container);
        for (int run = 0; run < runs; ++run) {
            // The spies must exist before Navigate is called, or an early signal would be missed.
            // Fresh ones in each run start with a count of zero.
            QSignalSpy done(&browser, &WebBrowser::DocumentComplete);
            QSignalSpy failed(&browser, &WebBrowser::NavigateError);
            QElapsedTimer t;
            t.start();
            browser.Navigate(QUrl::fromLocalFile(file).toString());
            if (!done.wait(120000)) {
                std::fprintf(stderr, "page did not load (%d errors)\n", int(failed.count()));
                return 1;
            }
            load.append(t.nsecsElapsed() / 1e6);

            // The callback writes to these two locals by reference, so the run must not move on
            // before it has been called.
            QString result;
            bool have = false;
            t.restart();
            browser.page()->runJavaScript(PageSnapshot::script(), nullptr,
                                          [&](const QJsonValue &v) {
                                              result = v.toString();
                                              have = true;
                                          });
            // A separate flag ends the wait because an empty result is also an answer.
            // WaitForMoreEvents sleeps between events instead of spinning, which leaves the
            // processor to the engine.
            while (!have)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            script.append(t.nsecsElapsed() / 1e6);
            // Kept so that the same text can be parsed again after the engine has closed.
            results.append(result);

            // The conversion to UTF-8 is inside the timed part, as it is in the second round.
            t.restart();
            const auto snapshot = PageSnapshot::fromJson(result.toUtf8());
            parse.append(t.nsecsElapsed() / 1e6);
            // The test for a missing snapshot comes first, so the count is read only when there is
            // one; the message prints -1 for none. A short page would make the timings
            // meaningless, so the benchmark stops.
            if (!snapshot || snapshot->anchorHrefs.size() != anchors) {
                std::fprintf(stderr, "snapshot not read: %lld characters, %lld anchors\n",
                             static_cast<long long>(result.size()),
                             snapshot ? static_cast<long long>(snapshot->anchorHrefs.size())
                                      : -1LL);
                return 1;
            }
            t.restart();
            const PageLists lists = PageLists::build(*snapshot);
            build.append(t.nsecsElapsed() / 1e6);
            // Overwritten by each run, so the printed figure is that of the last one.
            lines = lists.hyperlinks.size() + lists.images.size() + lists.metas.size() +
                    lists.links.size();
        }
    }

    // The same results again once the engine is gone: while the page is shown, the engine's own
    // threads share the processors with the list building.
    QList<double> quietParse, quietBuild;
    // Each text here already gave a full snapshot in the first round, which is why the result is
    // used without another test.
    for (const QString &result : results) {
        QElapsedTimer t;
        t.start();
        const auto snapshot = PageSnapshot::fromJson(result.toUtf8());
        quietParse.append(t.nsecsElapsed() / 1e6);
        t.restart();
        const PageLists lists = PageLists::build(*snapshot);
        quietBuild.append(t.nsecsElapsed() / 1e6);
    }

    // A sum of two medians, not the median of the per-run sums: parse times 1, 2, 9 with build
    // times 9, 1, 2 give 2 + 2 = 4, though the sums 10, 3, 11 have the median 10.
    const double listMs = Measure::median(parse) + Measure::median(build);
    const double quietMs = Measure::median(quietParse) + Measure::median(quietBuild);
    std::printf("runs %d, list lines %lld\n", runs, static_cast<long long>(lines));
    std::printf("engine load        %9.1f ms (median)\n", Measure::median(load));
    std::printf("snapshot script    %9.1f ms (median)\n", Measure::median(script));
    std::printf("list building      %9.1f ms (median: result to snapshot %.1f, lists %.1f)\n",
                listMs, Measure::median(parse), Measure::median(build));
    std::printf(
        "list building, engine closed %.1f ms (median: result to snapshot %.1f, lists %.1f)\n",
        quietMs, Measure::median(quietParse), Measure::median(quietBuild));
    // With 40 ms of list building and a 500 ms script this prints 0.080, which meets the goal.
    std::printf("list building / script time       %.3f (goal < 0.10)\n",
                listMs / Measure::median(script));
    // The script runs only inside the engine, so both ratios divide by the same script median.
    std::printf("  same, engine closed             %.3f\n", quietMs / Measure::median(script));
    std::printf("(script + list building) / load   %.3f (goal < 1)\n",
                (Measure::median(script) + listMs) / Measure::median(load));
    return 0;
}
