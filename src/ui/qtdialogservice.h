#pragma once

#include "ui/dialogservice.h"

// Dialogs on screen: QMessageBox and QFileDialog.
class QtDialogService final : public DialogService {
public:
    void error(QWidget *parent, const QString &text) override;
    void message(QWidget *parent, const QString &text) override;
    bool confirm(QWidget *parent, const QString &text) override;
    QString openFile(QWidget *parent, FileDialogSettings &settings) override;
    QString saveFile(QWidget *parent, FileDialogSettings &settings) override;
};
