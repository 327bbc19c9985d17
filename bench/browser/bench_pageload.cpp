// The reference for the page command's wall time: one engine load of a page and nothing else. It
// starts the engine as the page command does (offscreen, a shown view of the same size), loads the
// address and ends when the load has finished; the caller times the whole process.

#include <QApplication>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.debug=false");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
