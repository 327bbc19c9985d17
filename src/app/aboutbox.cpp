#include "app/aboutbox.h"

TForm2::TForm2(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Vantorel Pro"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(429, 222);
    move(250, 175);
}
