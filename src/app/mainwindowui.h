#pragma once

#include <QList>

class AddressBox;
class HopDetail;
class HopTimeline;
class ListPage;
class CollapsibleSplitter;
class PaneToolbar;
class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QWidget;
class StatusOverlay;
class TextPane;

// The main window's menu entries. Each also carries the design's name as its objectName.
struct MainWindowActions final {
    QAction *openDocumentInDefaultEditor = nullptr;
    QAction *openDocumentInInternalEditor = nullptr;
    QAction *openBodyInDefaultEditor = nullptr;
    QAction *openBodyInInternalEditor = nullptr;
    QAction *saveDocument = nullptr;
    QAction *saveHttpLog = nullptr;
    QAction *saveHtmlPlusLog = nullptr;
    QAction *saveHar = nullptr;
    QAction *saveBody = nullptr;
    QAction *saveHyperlinks = nullptr;
    QAction *saveEmailLinks = nullptr;
    QAction *saveImages = nullptr;
    QAction *saveMetas = nullptr;
    QAction *saveLinkedFiles = nullptr;
    QAction *saveLinkReport = nullptr;
    QAction *saveScriptChanges = nullptr;
    QAction *saveScripts = nullptr;
    QAction *exit = nullptr;
    QAction *viewPageSource = nullptr;
    QAction *viewBrowserParsed = nullptr;
    QAction *go = nullptr;
    QAction *cancel = nullptr;
    QAction *checkLinks = nullptr;
    QAction *nextBrokenLink = nullptr;
    QAction *previousBrokenLink = nullptr;
    QAction *clearHistory = nullptr;
    // Command > Request As: one checkable entry per profile, its data the RequestOptions::Profile,
    // then Edit Request...
    QActionGroup *requestProfiles = nullptr;
    QList<QAction *> requestAs;
    QAction *editRequest = nullptr;
    QAction *compare = nullptr;
    QAction *helpContents = nullptr;
    QAction *about = nullptr;
    // The raw document's context menu.
    QAction *selectAllDocument = nullptr;
    QAction *copySelection = nullptr;
    QAction *saveHtmlCode = nullptr;
};

// The main window's controls by role, as the window builds them.
struct MainWindowUi final {
    QWidget *leftPanel = nullptr;
    CollapsibleSplitter *leftSplitter = nullptr;
    AddressBox *address = nullptr;
    QToolButton *goButton = nullptr;
    QTabWidget *modeTabs = nullptr;
    StatusOverlay *overlay = nullptr;

    // HTTP mode.
    QToolButton *httpCancel = nullptr;
    QLabel *httpCaption = nullptr;
    CollapsibleSplitter *httpSplitter = nullptr;
    QGroupBox *rawDocumentBox = nullptr;
    TextPane *rawDocument = nullptr;
    PaneToolbar *rawDocumentToolbar = nullptr;
    QCheckBox *rawWrap = nullptr;
    // On the raw document's toolbar: show the body decoded.
    QToolButton *rawDecoded = nullptr;
    // Under the raw document: why its decoded view is not the body decoded; hidden when empty.
    QLabel *rawNote = nullptr;
    QTabWidget *logTabs = nullptr;
    TextPane *httpLog = nullptr;
    HopTimeline *timeline = nullptr;
    HopDetail *hopDetail = nullptr;

    // Browser mode.
    QToolButton *browserCancel = nullptr;
    QLabel *browserCaption = nullptr;
    QToolButton *fileButton = nullptr;
    CollapsibleSplitter *previewSplitter = nullptr;
    QGroupBox *previewBox = nullptr;
    // Holds the embedded browser, created on first use.
    QWidget *previewArea = nullptr;
    QTabWidget *resultTabs = nullptr;
    TextPane *parsedBody = nullptr;
    PaneToolbar *parsedBodyToolbar = nullptr;
    QCheckBox *bodyWrap = nullptr;
    // The list pages; each pane below is its page's pane.
    ListPage *hyperlinkPage = nullptr;
    ListPage *emailLinkPage = nullptr;
    ListPage *imagePage = nullptr;
    ListPage *metaPage = nullptr;
    ListPage *linkedFilePage = nullptr;
    TextPane *hyperlinks = nullptr;
    TextPane *emailLinks = nullptr;
    TextPane *images = nullptr;
    QPlainTextEdit *altText = nullptr;
    TextPane *metas = nullptr;
    TextPane *linkedFiles = nullptr;
    // Beside the lists: the body as served against the body after scripts.
    ListPage *scriptChangesPage = nullptr;
    // Beside them: what each script made, removed and changed.
    ListPage *scriptsPage = nullptr;

    QMenu *fileMenu = nullptr;
    QMenu *viewMenu = nullptr;
    QMenu *commandMenu = nullptr;
    QMenu *requestMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QMenu *rawContextMenu = nullptr;
    MainWindowActions actions;

    QList<ListPage *> listPages() const {
        return {hyperlinkPage, emailLinkPage, imagePage, metaPage, linkedFilePage};
    }
};
