#pragma once

#include <QApplication>

// The application object. Its notify() is the last line of the error handler: an exception that
// leaves an event handler is never allowed to cross Qt's event loop.
class VantorelApplication final : public QApplication {
    Q_OBJECT
public:
    VantorelApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
