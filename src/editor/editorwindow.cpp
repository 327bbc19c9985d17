#include "editor/editorwindow.h"

TForm4::TForm4(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Internal HTML Editor"));
    resize(641, 483);
    move(140, 88);
}

void TForm4::handOff(const QByteArray &) {}
