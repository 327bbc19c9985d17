// The program's start sequence, ending as soon as the main window is shown and the event queue
// is idle. Run by startup.sh.
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/vantorelapplication.h"

#include <QTimer>

int main(int argc, char **argv) {
    Program::prepare();
    VantorelApplication app(argc, argv);
    Program::describeApplication();
    Program program;
    QObject::connect(&program.mainWindow(), &TForm1::shown, &app,
                     [&app] { QTimer::singleShot(0, &app, [&app] { app.quit(); }); });
    program.show();
    return app.exec();
}
