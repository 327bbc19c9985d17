// The reference: the smallest Qt WebEngine window program, ending once its view has loaded an
// empty page and the event queue is idle.
#include <QApplication>
#include <QTimer>
#include <QWebEngineView>

int main(int argc, char **argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(759, 520);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app,
                     [&app] { QTimer::singleShot(0, &app, [&app] { app.quit(); }); });
    view.setUrl(QUrl(QStringLiteral("about:blank")));
    view.show();
    return app.exec();
}
