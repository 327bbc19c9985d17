#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

class DialogService;
class QIODevice;
class QWidget;
class ShellService;
class TextPane;
struct FileDialogSettings;

// What the pane actions need from the window that owns the panes.
struct PaneContext final {
    DialogService *dialogs = nullptr;
    ShellService *shell = nullptr;
    // Parent of the dialogs.
    QWidget *window = nullptr;
    // Saves in a pane's own form (HTML) and in line form (text).
    FileDialogSettings *htmlSaveDialog = nullptr;
    FileDialogSettings *textSaveDialog = nullptr;
    // Hands text to the internal editor; returns when that window has closed.
    std::function<void(const QByteArray &)> openInEditor;
};

// The four actions of every result pane and the File menu's saves. Each takes a pane's whole
// text somewhere else; none keeps state of its own.
class PaneActions final : public QObject {
    Q_OBJECT
public:
    PaneActions(const PaneContext &context, QObject *parent);

    // Writes the pane to "tmp.htm" in the program folder and opens it in the user's editor.
    void defaultEditor(TextPane *pane);
    // Hands the pane's text to the internal editor; returns when that window has closed.
    void internalEditor(TextPane *pane);
    // Saves the pane in its own form through the HTML save dialog.
    void save(TextPane *pane);
    // Selects the whole text and copies it to the clipboard.
    void copy(TextPane *pane);

    // File menu saves through the text save dialog, in line form.
    void saveLines(TextPane *source);
    void saveHtmlPlusLog(TextPane *document, TextPane *log);

    // Saves bytes through `dialog`, exactly as given.
    void saveToFile(FileDialogSettings &dialog, const QByteArray &bytes);
    // Saves what `produce` writes to the file while it makes it; it returns false when the file
    // refused a write.
    void saveToFile(FileDialogSettings &dialog, const std::function<bool(QIODevice &)> &produce);

    // Copies the raw document pane's selection (its context menu).
    void copySelection(TextPane *pane);

private:
    // Writes the file; a failure is shown in an error box naming the file and the reason, and
    // ends the calling action.
    void writeOrReport(const QString &path, const QByteArray &bytes);
    void writeOrReport(const QString &path, const std::function<bool(QIODevice &)> &produce);
    void saveWithDialog(FileDialogSettings &dialog, const QByteArray &bytes);

    PaneContext m_context;
};
