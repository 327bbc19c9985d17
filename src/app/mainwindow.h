#pragma once

#include "app/mainflags.h"
#include "app/mainwindowui.h"
#include "http/requestoptions.h"
#include "ui/dialogservice.h"

#include <QMainWindow>

class BrowserMode;
class HttpFetch;
class LinkCheckMode;
class ScriptChangesMode;
class ScriptMarksMode;
class ScriptsMode;
class PaneActions;
class ShellService;
class TForm2;
class TForm4;
class TextPane;
class UrlHistory;

// The main window: address bar, the two mode tabs with their panes, the status overlay. It builds
// the controls and wires the parts (HTTP fetch, browser mode, pane actions) to them.
class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    enum Mode { HttpMode = 0, BrowserModeTab = 1 };

    TForm1(DialogService &dialogs, ShellService &shell, QWidget *parent = nullptr);
    ~TForm1() override;

    void setEditorWindow(TForm4 *editor) { m_editor = editor; }
    void setAboutBox(TForm2 *about) { m_about = about; }

    const MainWindowUi &ui() const { return m_ui; }
    MainFlags &flags() { return m_flags; }
    UrlHistory *history() const { return m_history; }
    QString historyFilePath() const;
    HttpFetch *httpFetch() const { return m_httpFetch; }
    BrowserMode *browserMode() const { return m_browserMode; }
    LinkCheckMode *linkCheck() const { return m_linkCheck; }
    ScriptMarksMode *scriptMarks() const { return m_scriptMarks; }
    ScriptChangesMode *scriptChanges() const { return m_scriptChanges; }
    ScriptsMode *scripts() const { return m_scripts; }
    PaneActions *paneActions() const { return m_paneActions; }

    // The file dialogs of this window.
    FileDialogSettings &openDialog() { return m_openDialog; }
    FileDialogSettings &htmlSaveDialog() { return m_htmlSaveDialog; }
    FileDialogSettings &textSaveDialog() { return m_textSaveDialog; }

    // Active mode: the page index of the mode tabs.
    int mode() const;
    void setMode(int mode);

    // Commands.
    void goClicked();
    void httpCancelClicked();
    void browserCancelClicked();
    void cancelClicked(); // Command > Cancel: both modes
    void fileButtonClicked();
    void clearHistoryClicked();
    void rawWrapToggled();
    void bodyWrapToggled();
    void httpTabShown();
    void browserTabShown();
    void helpContentsClicked();
    void aboutClicked();
    void openReference(int index); // the eight reference labels
    // Command > Next/Previous Broken Link: the caret to the list's next broken line.
    void moveToBrokenLink(bool backwards);
    // Enables the File menu's entries by mode and content, as it opens.
    void fileMenuAboutToShow();
    // Enables the raw document's context menu entries, as it opens.
    void rawContextMenuAboutToShow();

    // The history file: read at first show, written at close.
    void loadHistory();
    bool saveHistory(QString *error) const;

Q_SIGNALS:
    // After FormShow has run.
    void shown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormResize();
    bool FormCloseQuery();
    void FormClose();
    void wrapToggle(TextPane *pane, QCheckBox *box, bool repaintWindow);
    QString settingsFilePath() const;
    // Command > Request As, Edit Request... and Compare Browser and Crawler.
    void setRequestOptions(const RequestOptions &options);
    void requestProfileChosen(RequestOptions::Profile profile);
    void editRequestClicked();
    void compareClicked();

    QWidget *buildLeftPanel();
    QWidget *buildAddressBar();
    void buildMenus();
    void buildParts();
    void connectTabs();
    void nameControls();
    void bindPaneActions();

    DialogService &m_dialogs;
    ShellService &m_shell;
    MainFlags m_flags;
    bool m_firstShowDone = false;
    TForm4 *m_editor = nullptr;
    TForm2 *m_about = nullptr;
    UrlHistory *m_history;
    MainWindowUi m_ui;
    FileDialogSettings m_openDialog;
    FileDialogSettings m_htmlSaveDialog;
    FileDialogSettings m_textSaveDialog;
    FileDialogSettings m_harSaveDialog;
    HttpFetch *m_httpFetch = nullptr;
    BrowserMode *m_browserMode = nullptr;
    LinkCheckMode *m_linkCheck = nullptr;
    ScriptMarksMode *m_scriptMarks = nullptr;
    ScriptChangesMode *m_scriptChanges = nullptr;
    ScriptsMode *m_scripts = nullptr;
    PaneActions *m_paneActions = nullptr;
    bool m_comparing = false;
    // The Request As choice as the settings keep it: the custom request's fields stay here while
    // another profile is chosen, and the fetch gets only what the chosen profile sends.
    RequestOptions m_requestChoice;
};
