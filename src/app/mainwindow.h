#pragma once

#include "app/dialogservice.h"

#include <QMainWindow>

class AddressBox;
class BrowserMode;
class CollapsibleSplitter;
class HttpFetch;
class PaneActions;
class PaneToolbar;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class ShellService;
class StatusOverlay;
class TForm2;
class TForm4;
class TextPane;
class UrlHistory;

// The three flags the main window keeps for the other parts of the program.
struct MainFlags final {
    // The progress bar's maximum has already been taken from the browser for the current load.
    bool ProgressMaxSet = false;
    // The next completed page is not handed to the HTML editing control.
    bool SkipBodyCapture = false;
    // The main window has agreed to close; an error from now on ends the program at once.
    bool Closing = false;
};

// The main window: address bar, the two mode tabs with their panes, the status overlay.
class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    enum Mode { HttpMode = 0, BrowserModeTab = 1 };

    TForm1(DialogService &dialogs, ShellService &shell, QWidget *parent = nullptr);
    ~TForm1() override;

    void setEditorWindow(TForm4 *editor) { m_editor = editor; }
    void setAboutBox(TForm2 *about) { m_about = about; }
    TForm4 *editorWindow() const { return m_editor; }
    TForm2 *aboutBox() const { return m_about; }

    DialogService &dialogs() const { return m_dialogs; }
    ShellService &shell() const { return m_shell; }
    MainFlags &flags() { return m_flags; }
    UrlHistory *history() const { return m_history; }
    QString historyFilePath() const;

    // Active mode: the page index of the mode tabs.
    int mode() const;
    void setMode(int mode);

    // Controls, by the names the rest of the program knows them by.
    AddressBox *Url() const { return m_url; }
    QLabel *Label4() const { return m_label4; }         // HTTP strip caption
    QLabel *Label5() const { return m_label5; }         // browser strip caption
    TextPane *SynEdit6() const { return m_synEdit6; }   // raw document pane
    TextPane *SynEdit4() const { return m_synEdit4; }   // HTTP log
    TextPane *Memo1() const { return m_memo1; }         // parsed body pane
    TextPane *SynEdit5() const { return m_synEdit5; }   // hyperlink list
    TextPane *SynEdit8() const { return m_synEdit8; }   // e-mail link list
    TextPane *SynEdit13() const { return m_synEdit13; } // image list
    TextPane *SynEdit11() const { return m_synEdit11; } // META list
    TextPane *SynEdit12() const { return m_synEdit12; } // linked-file list
    QPlainTextEdit *Memo2() const { return m_memo2; }   // alt-text box
    QCheckBox *CheckBox1() const { return m_checkBox1; }
    QCheckBox *CheckBox2() const { return m_checkBox2; }
    StatusOverlay *VrBlotter1() const { return m_overlay; }
    QGroupBox *GroupBox1() const { return m_groupBox1; } // " Preview: " box
    // The area inside the preview box that holds the embedded browser, created on first use.
    QWidget *previewArea() const { return m_previewArea; }
    QTabWidget *PageControl1() const { return m_pageControl1; }
    QTabWidget *PageControl3() const { return m_pageControl3; }
    QGroupBox *GroupBox2() const { return m_groupBox2; }
    CollapsibleSplitter *dfsSplitter1() const { return m_splitter1; }
    CollapsibleSplitter *dfsSplitter2() const { return m_splitter2; }
    CollapsibleSplitter *dfsSplitter3() const { return m_splitter3; }
    QWidget *Panel1() const { return m_panel1; }
    QToolButton *SpeedButton1() const { return m_speedButton1; }
    QToolButton *SpeedButton2() const { return m_speedButton2; }
    QToolButton *SpeedButton3() const { return m_speedButton3; }
    QToolButton *goButton() const { return m_goButton; }
    HttpFetch *httpFetch() const { return m_httpFetch; }
    BrowserMode *browserMode() const { return m_browserMode; }
    PaneActions *paneActions() const { return m_paneActions; }

    // The pane toolbars, in the order raw document, parsed body, hyperlinks, e-mail links,
    // images, META, linked files.
    const QList<PaneToolbar *> &paneToolbars() const { return m_toolbars; }

    // Menus and their entries.
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QMenu *commandMenu() const { return m_commandMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    QAction *action(const QString &objectName) const;
    QMenu *PopupMenu1() const { return m_popupMenu1; }

    // The file dialogs of this window.
    FileDialogSettings &OpenDialog1() { return m_openDialog; }
    FileDialogSettings &SaveDialog1() { return m_saveDialog1; }
    FileDialogSettings &SaveDialog2() { return m_saveDialog2; }

    // Commands.
    void BitBtn2Click();          // Go!
    void SpeedButton1Click();     // HTTP cancel
    void SpeedButton2Click();     // browser cancel
    void Cancel1Click();          // Command > Cancel
    void SpeedButton3Click();     // "File" button
    void ClearURLHistory1Click(); // Command > Clear URL History
    void CheckBox1Click();        // raw document Wrap toggle
    void CheckBox2Click();        // parsed body Wrap toggle
    void TabSheet10Show();
    void TabSheet2Show();
    void JvHTLabel6Click();        // help contents
    void JvHTLabel5Click();        // About
    void openReference(int index); // the eight reference labels
    void N1Click();                // File menu about to open: enable by mode and content
    void PopupMenu1Popup();        // raw document context menu about to open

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

    QWidget *buildLeftPanel();
    QWidget *buildAddressBar();
    QWidget *buildHttpTab();
    QWidget *buildBrowserTab();
    void buildMenus();
    void bindPaneActions();
    TextPane *addListPage(const QString &pageCaption, const QString &toolbarCaption,
                          const QString &objectName, QWidget **pageOut = nullptr);

    DialogService &m_dialogs;
    ShellService &m_shell;
    MainFlags m_flags;
    bool m_firstShowDone = false;
    TForm4 *m_editor = nullptr;
    TForm2 *m_about = nullptr;

    UrlHistory *m_history;
    AddressBox *m_url = nullptr;
    QToolButton *m_goButton = nullptr;
    QLabel *m_label4 = nullptr;
    QLabel *m_label5 = nullptr;
    TextPane *m_synEdit6 = nullptr;
    TextPane *m_synEdit4 = nullptr;
    TextPane *m_memo1 = nullptr;
    TextPane *m_synEdit5 = nullptr;
    TextPane *m_synEdit8 = nullptr;
    TextPane *m_synEdit13 = nullptr;
    TextPane *m_synEdit11 = nullptr;
    TextPane *m_synEdit12 = nullptr;
    QPlainTextEdit *m_memo2 = nullptr;
    QCheckBox *m_checkBox1 = nullptr;
    QCheckBox *m_checkBox2 = nullptr;
    QGroupBox *m_groupBox1 = nullptr;
    QGroupBox *m_groupBox2 = nullptr;
    QGroupBox *m_sourceGroup = nullptr;
    QWidget *m_previewArea = nullptr;
    StatusOverlay *m_overlay = nullptr;
    QTabWidget *m_pageControl1 = nullptr;
    QTabWidget *m_pageControl3 = nullptr;
    CollapsibleSplitter *m_splitter1 = nullptr;
    CollapsibleSplitter *m_splitter2 = nullptr;
    CollapsibleSplitter *m_splitter3 = nullptr;
    QWidget *m_panel1 = nullptr;
    QToolButton *m_speedButton1 = nullptr;
    QToolButton *m_speedButton2 = nullptr;
    QToolButton *m_speedButton3 = nullptr;
    QList<PaneToolbar *> m_toolbars;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_commandMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_popupMenu1 = nullptr;
    FileDialogSettings m_openDialog;
    FileDialogSettings m_saveDialog1;
    FileDialogSettings m_saveDialog2;
    HttpFetch *m_httpFetch = nullptr;
    BrowserMode *m_browserMode = nullptr;
    PaneActions *m_paneActions = nullptr;
};
