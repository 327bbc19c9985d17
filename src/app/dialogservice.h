#pragma once

#include <QString>

class QWidget;

// One file dialog of a window: its settings, and the name last chosen in it (it opens with that).
struct FileDialogSettings final {
    QString filter; // "HTML Files|*.htm;*.html|All Files (*.*)|*.*" form
    QString defaultSuffix;
    bool confirmOverwrite = false;
    bool confirmCreate = false;
    QString lastName;
};

// Modal message boxes and file dialogs. Production shows real dialogs; tests answer them.
class DialogService {
public:
    virtual ~DialogService() = default;

    // An error box with an OK button.
    virtual void error(QWidget *parent, const QString &text) = 0;
    // A plain message box with an OK button.
    virtual void message(QWidget *parent, const QString &text) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool confirm(QWidget *parent, const QString &text) = 0;
    // Returns the chosen full path, or an empty string when cancelled. Updates settings.lastName.
    virtual QString openFile(QWidget *parent, FileDialogSettings &settings) = 0;
    virtual QString saveFile(QWidget *parent, FileDialogSettings &settings) = 0;
};
