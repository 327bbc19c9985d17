#include "app/vantorelapplication.h"

#include "ui/errorhandler.h"

VantorelApplication::VantorelApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VantorelApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorHandler::handle(std::current_exception());
        return false;
    }
}
