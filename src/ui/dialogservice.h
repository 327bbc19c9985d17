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

    // Saving HTTP Archives: asked only before overwriting (not a file of the original program,
    // so without its question before creating one).
    static FileDialogSettings harSave() {
        FileDialogSettings s =
            saving(QStringLiteral("HTTP Archive|*.har|All Files|*"), QStringLiteral("har"));
        s.confirmCreate = false;
        return s;
    }

    // Proposes `fileName` in the folder of the name last chosen (the working folder before the
    // first choice).
    void propose(const QString &fileName) {
        const qsizetype slash = lastName.lastIndexOf(QLatin1Char('/'));
        lastName = slash < 0 ? fileName : lastName.left(slash + 1) + fileName;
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
