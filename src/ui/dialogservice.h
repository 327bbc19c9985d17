#pragma once

#include <QString>

class QWidget;

// One file dialog of a window: its settings, and the name last chosen in it (it opens with that).
struct FileDialogSettings final {
    QString filter; // "HTML Files|*.htm;*.html|All Files|*" form
    QString defaultSuffix;
    bool confirmOverwrite = false;
    bool confirmCreate = false;
    QString lastName;

    // Opening HTML pages.
    static FileDialogSettings htmlOpen() {
        FileDialogSettings s;
        s.filter = QStringLiteral("HTML Files|*.htm;*.html|All Files|*");
        return s;
    }
    // Saving HTML pages: ".htm" added to a bare name, asked before overwriting or creating.
    static FileDialogSettings htmlSave() {
        return saving(htmlOpen().filter, QStringLiteral("htm"));
    }
    // Saving logs and lists.
    static FileDialogSettings textSave() {
        return saving(QStringLiteral("Text Files|*.txt|All Files|*"), QStringLiteral("txt"));
    }

    // Saving HTTP Archives.
    static FileDialogSettings harSave() {
        return saving(QStringLiteral("HTTP Archive|*.har|All Files|*"), QStringLiteral("har"));
    }

private:
    static FileDialogSettings saving(const QString &filter, const QString &suffix) {
        FileDialogSettings s;
        s.filter = filter;
        s.defaultSuffix = suffix;
        s.confirmOverwrite = true;
        s.confirmCreate = true;
        return s;
    }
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
