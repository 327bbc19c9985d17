#include "app/vantorelapplication.h"

#include "ui/errorhandler.h"

VantorelApplication::VantorelApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VantorelApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The receiver's class names the handler in the debug log.
        ErrorHandler::handle(std::current_exception(),
                             receiver ? receiver->metaObject()->className() : nullptr);
        return false;
    }
}
