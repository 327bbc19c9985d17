/*
 * Prepares the process before the application object exists, then runs the event loop.
 */
#include "app/program.h"
#include "app/vantorelapplication.h"

int main(int argc, char **argv) {
    Program::prepare();
    VantorelApplication app(argc, argv);
    Program::describeApplication();
    Program program;
    program.show();
    return app.exec();
}
