// The reference: the smallest Qt window program, ending as soon as its window is shown and the
// event queue is idle. The browser engine is a process of its own that the program starts at the
// first need, so a plain window is what the program's start is held against.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(900, 700);
    window.show();
    QTimer::singleShot(0, &app, [&app] { app.quit(); });
    return app.exec();
}
