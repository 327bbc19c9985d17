// The preview while a page animates: frames shown per second at the preview's size, against the
// frames the engine itself paints for the same page in the same run (its screencast read raw, not
// decoded or shown), and the time from a click to the first frame that shows the click's effect,
// against the 100 ms goal. Medians of RUNS.
//   bench_preview [RUNS] [WIDTHxHEIGHT]

#include "browser/browserpage.h"
#include "browser/engineenvironment.h"
#include "browser/pagepreview.h"
#include "common/measure.h"
#include "engine/devtoolssession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

// A box that moves every frame, and a click that turns the page's background red.
const char page[] = R"(<!DOCTYPE html><html><head><style>
html, body { margin: 0; height: 100%; background: white; }
#box { position: absolute; width: 80px; height: 80px; background: #36c; }
</style></head><body><div id="box"></div><script>
let x = 0;
function step() { x = (x + 4) % 600; document.getElementById('box').style.left = x + 'px';
                  requestAnimationFrame(step); }
requestAnimationFrame(step);
addEventListener('mousedown', () => { document.body.style.background = 'red'; });
</script></body></html>)";

bool isRed(const QImage &frame) {
    if (frame.isNull())
        return false;
    const QColor c = frame.pixelColor(frame.width() - 5, frame.height() - 5);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// Runs the event loop for `ms`, sleeping in the system's wait as the window's loop does
// (QTest::qWait sleeps 10 ms between its turns, which would hold back every frame's answer).
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv) {
    EngineEnvironment::prepareHeadless();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QSize size(800, 600);
    if (argc > 2) {
        const QList<QByteArray> wh = QByteArray(argv[2]).split('x');
        if (wh.size() == 2)
            size = QSize(wh.at(0).toInt(), wh.at(1).toInt());
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("animated.html"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(page) < 0)
        return 1;
    out.close();

    std::vector<double> shownFps, paintedFps, clickMs;
    for (int run = 0; run < runs; ++run) {
        QWidget window;
        window.resize(size);
        auto *preview = new PagePreview(&window);
        preview->resize(size);
        BrowserPage browserPage(&window);
        preview->setPage(&browserPage);
        window.show();
        QSignalSpy loaded(&browserPage, &BrowserPage::loadFinished);
        browserPage.load(QUrl::fromLocalFile(file));
        if (!loaded.wait(60000)) {
            std::fputs("the page did not load\n", stderr);
            return 1;
        }
        QSignalSpy shown(preview, &PagePreview::frameShown);
        // Frames the engine painted: its own screencast events, counted as they arrive.
        int painted = 0;
        QObject counter;
        QObject::connect(browserPage.session(), &DevToolsSession::event, &counter,
                         [&painted](const QString &method, const QJsonObject &) {
                             if (method == QLatin1String("Page.screencastFrame"))
                                 ++painted;
                         });
        runFor(500);
        shown.clear();
        painted = 0;
        QElapsedTimer clock;
        clock.start();
        runFor(3000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        shownFps.push_back(shown.count() / seconds);
        paintedFps.push_back(painted / seconds);

        // Waited for in an event loop (see runFor): QTest::qWaitFor's sleeps added tens of
        // milliseconds to what was measured.
        QEventLoop loop;
        double clicked = -1;
        QObject waiter;
        QObject::connect(preview, &PagePreview::frameShown, &waiter, [&] {
            if (isRed(preview->lastFrame())) {
                clicked = double(clock.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        });
        QTimer::singleShot(5000, &waiter, [&loop] { loop.quit(); });
        clock.restart();
        QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(size.width() / 2, size.height() / 2));
        loop.exec();
        if (clicked < 0) {
            std::fputs("the click's effect was never shown\n", stderr);
            return 1;
        }
        clickMs.push_back(clicked);
        QTest::mouseRelease(preview, Qt::LeftButton, {},
                            QPoint(size.width() / 2, size.height() / 2));
    }
    const double shown = Measure::median(shownFps);
    const double painted = Measure::median(paintedFps);
    const double click = Measure::median(clickMs);
    std::printf("preview %dx%d, median of %d: %.1f frames shown per second, engine painted %.1f "
                "(shown/painted %.2f; goal >= 30 shown)\n",
                size.width(), size.height(), runs, shown, painted,
                painted > 0 ? shown / painted : 0);
    std::printf("click to first changed frame %.0f ms (ratio to the 100 ms goal %.2f)\n", click,
                click / 100);
    return 0;
}
