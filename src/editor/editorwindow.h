#pragma once

#include <QMainWindow>

// The internal HTML editor window.
class TForm4 final : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    // Replaces the document with the lines of `text` and shows the window modally; returns when
    // the window has been closed.
    void handOff(const QByteArray &text);
};
