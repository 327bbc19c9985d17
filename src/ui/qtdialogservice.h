#pragma once

#include "ui/dialogservice.h"

#include <QFileDialog>
#include <QStringList>

// Dialogs on screen: QMessageBox (texts shown as plain text) and QFileDialog.
class QtDialogService final : public DialogService {
public:
    // "Name|patterns|Name|patterns" -> Qt's "Name (patterns)" list.
    static QStringList nameFilters(const QString &filter);

    void error(QWidget *parent, const QString &text) override;
    void message(QWidget *parent, const QString &text) override;
    bool confirm(QWidget *parent, const QString &text) override;
    QString openFile(QWidget *parent, FileDialogSettings &settings) override;
    QString saveFile(QWidget *parent, FileDialogSettings &settings) override;

private:
    // What opening and saving share: the mode, any file name, the filters, the last name chosen.
    static void prepare(QFileDialog &dialog, QFileDialog::AcceptMode mode,
                        const FileDialogSettings &settings);
};
