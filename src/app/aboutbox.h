#pragma once

#include <QDialog>

// The About box.
class TForm2 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};
