// The reference for the page command's wall time: one engine load of a page and nothing else. It
// starts the engine as the page command does (offscreen, a shown view of the same size), loads the
// address and ends when the load has finished; the caller times the whole process.

#include "browser/engineenvironment.h"

#include <QApplication>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char **argv) {
    EngineEnvironment::prepareHeadless();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bench_pageload URL\n", stderr);
        return 2;
    }
    int status = 1;
    {
        QWebEngineView view;
        view.resize(1024, 768);
        view.show();
        QObject::connect(view.page(), &QWebEnginePage::loadFinished, &app, [&status](bool ok) {
            status = ok ? 0 : 1;
            QCoreApplication::exit(status);
        });
        view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
        app.exec();
    }
    return status;
}
