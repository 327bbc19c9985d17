/*
 * Builds the main window, hands its controls to the parts that fetch, browse, check links and
 * compare scripts, and routes menu, toolbar and key commands to them. A Go! takes the address to
 * the HTTP fetch or to the browser, depending on the tab in front; when the browser has extracted
 * a page, its signal passes the records on to the link check and the script parts. m_ui holds the
 * shared controls, and m_flags is shared with the browser part. Construction goes from controls to
 * menus to parts to connections, as each step uses pointers set by the one before. Settings and
 * history are read at the first show, and the history is written at close.
 */
#include "app/mainwindow.h"

#include "app/aboutbox.h"
#include "app/browsermode.h"
#include "app/browsertab.h"
#include "app/comparedialog.h"
#include "app/helpfile.h"
#include "app/hopdetail.h"
#include "app/hoptimeline.h"
#include "app/httpfetch.h"
#include "app/httptab.h"
#include "app/linkcheckmode.h"
#include "app/listpage.h"
#include "app/referencelinks.h"
#include "app/requestdialog.h"
#include "app/requestsettings.h"
#include "app/scriptchangesmode.h"
#include "app/scriptmarksmode.h"
#include "app/scriptsmode.h"
#include "browser/browserpage.h"
#include "browser/htmleditcontrol.h"
#include "browser/pagedialogboxes.h"
#include "browser/webbrowser.h"
#include "editor/editorwindow.h"
#include "export/paneactions.h"
#include "export/panetoolbar.h"
#include "http/harwriter.h"
#include "http/httpcli.h"
#include "http/profilefetch.h"
#include "http/requestprofiles.h"
#include "text/addressreader.h"
#include "text/historyfile.h"
#include "text/programfolder.h"
#include "text/urlhistory.h"
#include "ui/addressbox.h"
#include "ui/collapsiblesplitter.h"
#include "ui/elidedlabel.h"
#include "ui/errorhandler.h"
#include "ui/gradientpanel.h"
#include "ui/linklabel.h"
#include "ui/pointer.h"
#include "ui/shellservice.h"
#include "ui/statusoverlay.h"
#include "ui/styleicons.h"
#include "ui/textpane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedLayout>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <utility>

using ErrorHandler::guarded;

// The build order matters: the menus and both tabs must exist before buildParts hands their
// controls and actions on, and bindPaneActions uses the parts in its turn. The history is made in
// the initializer list because the address box takes it while the layout is still being built.
TForm1::TForm1(DialogService &dialogs, ShellService &shell, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_shell(shell), m_history(new UrlHistory(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantorel Pro - v.1.0"));
    resize(759, 520);
    move(15, 29);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    m_htmlSaveDialog = FileDialogSettings::htmlSave();
    m_textSaveDialog = FileDialogSettings::textSave();
    m_harSaveDialog = FileDialogSettings::harSave();

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *rule = new QFrame(central);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setFixedHeight(6);
    outer->addWidget(rule);

    m_ui.leftSplitter = new CollapsibleSplitter(Qt::Horizontal, 0, 1, central);
    m_ui.leftSplitter->setObjectName(QStringLiteral("dfsSplitter1"));
    outer->addWidget(m_ui.leftSplitter, 1);
    m_ui.leftSplitter->addWidget(buildLeftPanel());

    auto *work = new QWidget(m_ui.leftSplitter);
    work->setObjectName(QStringLiteral("Panel2"));
    auto *workBox = new QVBoxLayout(work);
    workBox->setContentsMargins(0, 0, 0, 0);
    workBox->setSpacing(0);
    workBox->addWidget(buildAddressBar());
    m_ui.modeTabs = new QTabWidget(work);
    m_ui.modeTabs->setObjectName(QStringLiteral("PageControl1"));
    m_ui.modeTabs->setTabPosition(QTabWidget::South);
    m_ui.modeTabs->addTab(HttpTab::build(m_ui, m_ui.modeTabs),
                          QStringLiteral("Page Source (HTTP - Pure)"));
    m_ui.modeTabs->addTab(BrowserTab::build(m_ui, m_ui.modeTabs),
                          QStringLiteral("Browser Parsed Page"));
    workBox->addWidget(m_ui.modeTabs, 1);
    m_ui.overlay = new StatusOverlay(work);
    workBox->addWidget(m_ui.overlay);
    m_ui.leftSplitter->addWidget(work);
    m_ui.leftSplitter->setStretchFactor(1, 1);
    // 759 is the width the window was given above, so the left panel starts with 185 pixels and
    // the work area with the remaining 574.
    m_ui.leftSplitter->setSizes({185, 759 - 185});
    setCentralWidget(central);

    buildMenus();
    connectTabs();
    buildParts();
    bindPaneActions();
    nameControls();

    // Connected only now because a tab widget already emits currentChanged when its first tab is
    // added, and at that time the View actions which both handlers switch did not exist.
    connect(m_ui.modeTabs, &QTabWidget::currentChanged, this, guarded([this](int index) {
                if (index == HttpMode)
                    httpTabShown();
                else
                    browserTabShown();
            }));
    connect(m_ui.leftSplitter, &CollapsibleSplitter::layoutChanged, this, [this] { FormResize(); });
    connect(m_ui.httpSplitter, &CollapsibleSplitter::layoutChanged, this, [this] { FormResize(); });
    // The raw document's box can change size while the window does not, so its own resize events
    // are watched in eventFilter too.
    m_ui.rawDocumentBox->installEventFilter(this);

    ErrorHandler::setClosingProbe([this] { return m_flags.Closing; });
}

// The probe set by the constructor captures this window; clearing it keeps the error handler from
// calling into a destroyed object.
TForm1::~TForm1() {
    ErrorHandler::setClosingProbe({});
}

QWidget *TForm1::buildLeftPanel() {
    auto *panel = new GradientPanel(Qt::Horizontal, this);
    m_ui.leftPanel = panel;
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *box = new QVBoxLayout(panel);
    box->setContentsMargins(8, 8, 4, 8);
    box->setSpacing(4);
    auto heading = [panel](const QString &text) {
        auto *l = new QLabel(text, panel);
        QFont f = l->font();
        f.setPixelSize(13);
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    box->addWidget(heading(QStringLiteral("Program Info:")));
    auto *help = new LinkLabel(QStringLiteral("Help  Contents"), panel);
    help->setObjectName(QStringLiteral("JvHTLabel6"));
    connect(help, &LinkLabel::clicked, this, guarded([this] { helpContentsClicked(); }));
    box->addWidget(help);
    auto *about = new LinkLabel(QStringLiteral("About Vantorel"), panel);
    about->setObjectName(QStringLiteral("JvHTLabel5"));
    connect(about, &LinkLabel::clicked, this, guarded([this] { aboutClicked(); }));
    box->addWidget(about);
    box->addSpacing(12);
    box->addWidget(heading(QStringLiteral("Web Resources:")));
    const auto &links = ReferenceLinks::links();
    for (int i = 0; i < links.size(); ++i) {
        auto *l = new LinkLabel(links.at(i).caption, panel);
        // Indexed by the link's position, so links() may hold at most eight entries. The first
        // link becomes JvHTLabel4; 5 and 6 are left out here because About and Help above carry
        // them.
        static const int handlerNumbers[] = {4, 2, 8, 1, 7, 10, 3, 9};
        l->setObjectName(QStringLiteral("JvHTLabel%1").arg(handlerNumbers[i]));
        // The position is captured by value and is the only thing kept: openReference looks the
        // address up again under the same index, so captions and addresses must stay in one order.
        connect(l, &LinkLabel::clicked, this, guarded([this, i] { openReference(i); }));
        box->addWidget(l);
    }
    box->addStretch();
    panel->resize(185, panel->height());
    return panel;
}

// The button and the Enter key both end in goClicked, as Command > Go! does, so a load has one
// entry point whichever way it is asked for.
QWidget *TForm1::buildAddressBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel3"));
    bar->setFixedHeight(28);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    auto *label = new QLabel(QStringLiteral("Address:"), bar);
    label->setFixedWidth(57);
    row->addWidget(label);
    m_ui.address = new AddressBox(m_history, bar);
    m_ui.address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_ui.address, 1);
    m_ui.goButton = new QToolButton(bar);
    m_ui.goButton->setObjectName(QStringLiteral("JvTransparentButton2"));
    m_ui.goButton->setText(QStringLiteral("Go!"));
    m_ui.goButton->setIcon(StyleIcons::standard(style(), QStyle::SP_MediaPlay));
    m_ui.goButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_ui.goButton->setToolTip(QStringLiteral("Load Page!"));
    m_ui.goButton->setAutoRaise(true);
    QFont bold = m_ui.goButton->font();
    bold.setBold(true);
    m_ui.goButton->setFont(bold);
    m_ui.goButton->setFixedWidth(51);
    row->addWidget(m_ui.goButton);

    connect(m_ui.goButton, &QToolButton::clicked, this, guarded([this] { goClicked(); }));
    connect(m_ui.address, &AddressBox::enterPressed, this, guarded([this] { goClicked(); }));
    return bar;
}

void TForm1::buildMenus() {
    QStyle *s = style();
    // Makes an entry with its object name and first enabled state. The File entries created with
    // false stay grey until fileMenuAboutToShow applies its rules, whereas the link check's
    // entries are switched by that part itself.
    auto add = [](QMenu *menu, const QString &name, const QString &caption, bool enabled,
                  const QIcon &icon = QIcon()) {
        QAction *a = menu->addAction(icon, caption);
        a->setObjectName(name);
        a->setEnabled(enabled);
        return a;
    };
    const QIcon editorIcon = StyleIcons::standard(s, QStyle::SP_FileDialogDetailedView);
    const QIcon saveIcon = StyleIcons::standard(s, QStyle::SP_DialogSaveButton);
    MainWindowActions &a = m_ui.actions;

    m_ui.fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_ui.fileMenu->setObjectName(QStringLiteral("N1"));
    QMenu *file = m_ui.fileMenu;
    a.openDocumentInDefaultEditor =
        add(file, QStringLiteral("OpenHTMLDocumentinDefaultEditor1"),
            QStringLiteral("&Open HTML Document in Default Editor"), false, editorIcon);
    a.openDocumentInInternalEditor = add(file, QStringLiteral("OpeninInternalEditor1"),
                                         QStringLiteral("Open in Internal Editor..."), false);
    file->addSeparator();
    a.openBodyInDefaultEditor =
        add(file, QStringLiteral("OpenBrowserParsedPageBodyinDefaultEditor1"),
            QStringLiteral("Open Browser-Parsed Page Body in Default Editor"), false, editorIcon);
    a.openBodyInInternalEditor = add(file, QStringLiteral("OpeninInternalEditor2"),
                                     QStringLiteral("Open in Internal Editor..."), false);
    file->addSeparator();
    a.saveDocument = add(file, QStringLiteral("SaveHTMLReceivedviaHTTP1"),
                         QStringLiteral("Save HTML Received via HTTP"), false, saveIcon);
    a.saveHttpLog =
        add(file, QStringLiteral("SaveHTTPLog1"), QStringLiteral("Save HTTP Log"), false);
    a.saveHtmlPlusLog =
        add(file, QStringLiteral("SaveHTMLLog1"), QStringLiteral("Save HTML + Log"), false);
    a.saveHar =
        add(file, QStringLiteral("SaveHAR1"), QStringLiteral("Save HTTP &Archive (HAR)..."), false);
    // The File menu's entries are enabled as it opens; the key asks the same rules first. The
    // entry shows the key and answers it while the menu is open.
    a.saveHar->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    a.saveHar->setShortcutContext(Qt::WidgetShortcut);
    // A separate window-wide shortcut is needed because a disabled action does not answer its key,
    // and this one may be grey since the menu was last opened. The action's narrower widget
    // context keeps the two from competing for the same keys.
    auto *saveHarKey = new QShortcut(a.saveHar->shortcut(), this);
    connect(saveHarKey, &QShortcut::activated, this, guarded([this] {
                fileMenuAboutToShow();
                if (m_ui.actions.saveHar->isEnabled())
                    m_ui.actions.saveHar->trigger();
            }));
    file->addSeparator();
    a.saveBody = add(file, QStringLiteral("SavePageBODYAfterParsingbyBrowser1"),
                     QStringLiteral("Save Page <BODY> After Parsing by Browser"), false, saveIcon);
    a.saveHyperlinks =
        add(file, QStringLiteral("SaveHyperlinksA1"), QStringLiteral("Save Hyperlink List"), false);
    a.saveEmailLinks = add(file, QStringLiteral("SaveemailLinksmailto1"),
                           QStringLiteral("Save e-mail Link (mailto:) List"), false);
    a.saveImages =
        add(file, QStringLiteral("SaveImageList1"), QStringLiteral("Save Image List"), false);
    a.saveMetas =
        add(file, QStringLiteral("SaveMetaTags1"), QStringLiteral("Save <Meta> Tags"), false);
    a.saveLinkedFiles = add(file, QStringLiteral("SaveLinkedFilesList1"),
                            QStringLiteral("Save Linked Files List"), false);
    a.saveLinkReport = add(file, QStringLiteral("SaveLinkCheckReport1"),
                           QStringLiteral("Save Link Check &Report..."), false);
    a.saveScriptChanges = add(file, QStringLiteral("SaveScriptChanges1"),
                              QStringLiteral("Save Script Changes (diff)..."), false);
    a.saveScripts =
        add(file, QStringLiteral("SaveScripts1"), QStringLiteral("Save Scripts List"), false);
    file->addSeparator();
    a.exit = add(file, QStringLiteral("Exit1"), QStringLiteral("E&xit"), true);
    connect(a.exit, &QAction::triggered, this, [this] { close(); });

    m_ui.viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    // The object names of the View entries do not match their captions: Page Source is
    // CopytoClipboard1 and Browser Parsed is SelectAll1. Code that finds actions by name has to
    // use them as they stand.
    a.viewPageSource = add(m_ui.viewMenu, QStringLiteral("CopytoClipboard1"),
                           QStringLiteral("Page Source"), false);
    a.viewBrowserParsed =
        add(m_ui.viewMenu, QStringLiteral("SelectAll1"), QStringLiteral("Browser Parsed"), true);
    // Ctrl+Tab reaches the mode tabs wherever the focus is, also from inside the nested tabs
    // (log and Timeline, the result lists) and the web view, which would take the key first.
    // Ctrl+PgDn and Ctrl+PgUp turn the innermost tabs that hold the focus; the panes would
    // take them for scrolling.
    auto *nextMode = new QShortcut(this);
    // keyBindings gives the platform's whole set of keys for this command, where a single sequence
    // would cover just one of them.
    nextMode->setKeys(QKeySequence::keyBindings(QKeySequence::NextChild));
    connect(nextMode, &QShortcut::activated, this,
            guarded([this] { setMode(mode() == HttpMode ? BrowserModeTab : HttpMode); }));
    // There are two modes, so going back is the same switch as going forward and the handler is
    // identical.
    auto *previousMode = new QShortcut(this);
    previousMode->setKeys(QKeySequence::keyBindings(QKeySequence::PreviousChild));
    connect(previousMode, &QShortcut::activated, this,
            guarded([this] { setMode(mode() == HttpMode ? BrowserModeTab : HttpMode); }));
    for (const auto &[key, step] :
         {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, -1}}) {
        auto *turn = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(turn, &QShortcut::activated, this, guarded([this, step = step] {
                    QTabWidget *tabs = m_ui.modeTabs;
                    // Climbs from the focused widget towards the window and stops at the first tab
                    // widget, which is the innermost one. Without a focused widget, or with the
                    // focus outside the tabs, the mode tabs chosen above are turned.
                    for (QWidget *w = QApplication::focusWidget(); w && w != this;
                         w = w->parentWidget()) {
                        if (auto *holder = qobject_cast<QTabWidget *>(w)) {
                            tabs = holder;
                            break;
                        }
                    }
                    // Adding count() before the remainder keeps the left side from going negative.
                    // With two tabs, at index 0 and step -1, (0 - 1 + 2) % 2 is 1, so the turn
                    // wraps to the last tab; from there step 1 gives (1 + 1 + 2) % 2 = 0.
                    tabs->setCurrentIndex((tabs->currentIndex() + step + tabs->count()) %
                                          tabs->count());
                }));
    }
    connect(a.viewPageSource, &QAction::triggered, this, guarded([this] { setMode(HttpMode); }));
    connect(a.viewBrowserParsed, &QAction::triggered, this,
            guarded([this] { setMode(BrowserModeTab); }));

    m_ui.commandMenu = menuBar()->addMenu(QStringLiteral("&Command"));
    a.go = add(m_ui.commandMenu, QStringLiteral("Command1"), QStringLiteral("Go!"), true);
    a.cancel = add(m_ui.commandMenu, QStringLiteral("Cancel1"), QStringLiteral("Cancel"), true);
    a.checkLinks =
        add(m_ui.commandMenu, QStringLiteral("CheckLinks1"), QStringLiteral("Check &Links"), false);
    // Its enabling follows the lists and the load as they change, so the key works at any time.
    a.checkLinks->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    a.checkLinks->setShortcutContext(Qt::WindowShortcut);
    // Enabled by the link check while a list has a broken line.
    a.nextBrokenLink = add(m_ui.commandMenu, QStringLiteral("NextBrokenLink1"),
                           QStringLiteral("&Next Broken Link"), false);
    a.nextBrokenLink->setShortcut(QKeySequence(Qt::Key_F8));
    a.nextBrokenLink->setShortcutContext(Qt::WindowShortcut);
    a.previousBrokenLink = add(m_ui.commandMenu, QStringLiteral("PreviousBrokenLink1"),
                               QStringLiteral("&Previous Broken Link"), false);
    a.previousBrokenLink->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    a.previousBrokenLink->setShortcutContext(Qt::WindowShortcut);
    m_ui.requestMenu = m_ui.commandMenu->addMenu(QStringLiteral("Request &As"));
    m_ui.requestMenu->setObjectName(QStringLiteral("RequestAs1"));
    // An action group is exclusive by default, so choosing one profile unchecks the one before it.
    a.requestProfiles = new QActionGroup(this);
    for (const RequestProfiles::Entry &listed : RequestProfiles::all()) {
        const RequestOptions::Profile profile = listed.profile;
        QAction *entry = m_ui.requestMenu->addAction(QString::fromLatin1(listed.caption));
        entry->setObjectName(QStringLiteral("RequestAs_") + QString::fromLatin1(listed.name));
        entry->setCheckable(true);
        // setRequestOptions compares this number with the current profile to find the entry to
        // check, so it must be the enum's own value and not the position in the menu.
        entry->setData(static_cast<int>(profile));
        a.requestProfiles->addAction(entry);
        a.requestAs.append(entry);
        connect(entry, &QAction::triggered, this,
                guarded([this, profile] { requestProfileChosen(profile); }));
    }
    // A provisional choice until FormShow loads the saved options. It needs at least one listed
    // profile, since constFirst may not be called on an empty list.
    a.requestAs.constFirst()->setChecked(true);
    m_ui.requestMenu->addSeparator();
    a.editRequest = add(m_ui.requestMenu, QStringLiteral("EditRequest1"),
                        QStringLiteral("&Edit Request..."), true);
    connect(a.editRequest, &QAction::triggered, this, guarded([this] { editRequestClicked(); }));
    a.compare = add(m_ui.commandMenu, QStringLiteral("Compare1"),
                    QStringLiteral("Compare Browser and C&rawler"), true);
    connect(a.compare, &QAction::triggered, this, guarded([this] { compareClicked(); }));
    m_ui.commandMenu->addSeparator();
    a.clearHistory = add(m_ui.commandMenu, QStringLiteral("ClearURLHistory1"),
                         QStringLiteral("Clear URL History"), true);
    connect(a.go, &QAction::triggered, this, guarded([this] { goClicked(); }));
    connect(a.cancel, &QAction::triggered, this, guarded([this] { cancelClicked(); }));
    connect(a.clearHistory, &QAction::triggered, this, guarded([this] { clearHistoryClicked(); }));

    m_ui.helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    a.helpContents = add(m_ui.helpMenu, QStringLiteral("Contents1"), QStringLiteral("Contents"),
                         true, StyleIcons::standard(s, QStyle::SP_DialogHelpButton));
    a.helpContents->setShortcut(QKeySequence(Qt::Key_F1));
    a.helpContents->setShortcutContext(Qt::WindowShortcut);
    m_ui.helpMenu->addSeparator();
    a.about = add(m_ui.helpMenu, QStringLiteral("About1"), QStringLiteral("&About"), true,
                  StyleIcons::standard(s, QStyle::SP_MessageBoxInformation));
    connect(a.helpContents, &QAction::triggered, this, guarded([this] { helpContentsClicked(); }));
    connect(a.about, &QAction::triggered, this, guarded([this] { aboutClicked(); }));

    // These entries start enabled, but what counts is rawContextMenuAboutToShow, which sets all
    // three again each time before the menu pops up.
    m_ui.rawContextMenu = new QMenu(this);
    m_ui.rawContextMenu->setObjectName(QStringLiteral("PopupMenu1"));
    a.selectAllDocument =
        add(m_ui.rawContextMenu, QStringLiteral("SelectAll2"), QStringLiteral("Select All"), true);
    a.copySelection = add(m_ui.rawContextMenu, QStringLiteral("CopytoClipboard2"),
                          QStringLiteral("Copy to Clipboard"), true,
                          StyleIcons::standard(s, QStyle::SP_FileLinkIcon));
    m_ui.rawContextMenu->addSeparator();
    a.saveHtmlCode = add(m_ui.rawContextMenu, QStringLiteral("SaveHTMLCode1"),
                         QStringLiteral("Save HTML Code"), true, saveIcon);
}

// Runs after both tab builders have been given m_ui, because it connects controls that the
// constructor does not create itself.
void TForm1::connectTabs() {
    connect(m_ui.httpCancel, &QToolButton::clicked, this, guarded([this] { httpCancelClicked(); }));
    connect(m_ui.rawWrap, &QCheckBox::toggled, this, guarded([this](bool) { rawWrapToggled(); }));
    connect(m_ui.browserCancel, &QToolButton::clicked, this,
            guarded([this] { browserCancelClicked(); }));
    connect(m_ui.fileButton, &QToolButton::clicked, this, guarded([this] { fileButtonClicked(); }));
    connect(m_ui.bodyWrap, &QCheckBox::toggled, this, guarded([this](bool) { bodyWrapToggled(); }));
}

void TForm1::nameControls() {
    // What a screen reader announces for controls whose caption does not say it.
    const std::pair<QWidget *, const char *> names[] = {
        {m_ui.address, "Address"},
        {m_ui.address->lineEdit(), "Address"},
        {m_ui.goButton, "Go!"},
        {m_ui.httpCancel, "Cancel HTTP request"},
        {m_ui.browserCancel, "Cancel browser load"},
        {m_ui.fileButton, "Load file from disk"},
        {m_ui.modeTabs, "Mode"},
        {m_ui.resultTabs, "Browser results"},
        {m_ui.logTabs, "HTTP log pages"},
        {m_ui.rawDocument, "Document received via HTTP"},
        {m_ui.httpLog, "HTTP header info received log"},
        {m_ui.parsedBody, "Page content in browser after parsing"},
        {m_ui.hyperlinks, "Hyperlinks"},
        {m_ui.emailLinks, "e-mail links"},
        {m_ui.images, "Images"},
        {m_ui.altText, "Alt text"},
        {m_ui.metas, "Meta data"},
        {m_ui.linkedFiles, "Linked files"},
        {m_ui.scriptChangesPage->pane(), "Script changes"},
        {m_ui.scriptsPage->pane(), "Scripts"},
    };
    // The pointers are used without a test, so a control named in the table must exist when the
    // constructor calls this as its last building step.
    for (const auto &[widget, name] : names)
        widget->setAccessibleName(QLatin1String(name));
}

// Gives each part the controls it works on and joins the parts by signals. The order follows their
// needs: the browser part comes before those that listen to it, and the script marks come before
// the script changes, which take their reader, and the scripts list, which takes the marks part
// itself.
void TForm1::buildParts() {
    HttpPanes http;
    http.address = m_ui.address;
    http.rawDocument = m_ui.rawDocument;
    http.log = m_ui.httpLog;
    http.overlay = m_ui.overlay;
    http.history = m_history;
    http.timeline = m_ui.timeline;
    http.decodedNote = m_ui.rawNote;
    m_httpFetch = new HttpFetch(http, this);
    connect(m_ui.rawDecoded, &QToolButton::toggled, this,
            guarded([this](bool on) { m_httpFetch->setShowDecoded(on); }));
    // One handler serves two signals, so the detail view follows both a timeline whose contents
    // changed and a selection that moved within an unchanged one.
    auto showDetail =
        guarded([this] { m_ui.hopDetail->showHop(m_ui.timeline->selectedHopTiming()); });
    connect(m_ui.timeline, &HopTimeline::changed, this, showDetail);
    connect(m_ui.timeline, &QTableWidget::currentCellChanged, this, showDetail);

    BrowserPanes browser;
    browser.address = m_ui.address;
    browser.overlay = m_ui.overlay;
    browser.previewArea = m_ui.previewArea;
    browser.parsedBody = m_ui.parsedBody;
    browser.hyperlinks = m_ui.hyperlinks;
    browser.emailLinks = m_ui.emailLinks;
    browser.images = m_ui.images;
    browser.metas = m_ui.metas;
    browser.linkedFiles = m_ui.linkedFiles;
    browser.altText = m_ui.altText;
    browser.history = m_history;
    // A pointer to the window's own flags, not a copy: what goClicked and FormCloseQuery set there
    // can be read by the browser part without a further call.
    browser.flags = &m_flags;
    browser.dialogs = &m_dialogs;
    browser.pageDialogs = new PageDialogBoxes(this);
    browser.window = this;
    m_browserMode = new BrowserMode(browser, this);

    LinkCheckPanes links;
    links.address = m_ui.address;
    links.overlay = m_ui.overlay;
    links.hyperlinks = m_ui.hyperlinkPage;
    links.images = m_ui.imagePage;
    links.linkedFiles = m_ui.linkedFilePage;
    links.checkAction = m_ui.actions.checkLinks;
    links.nextBrokenAction = m_ui.actions.nextBrokenLink;
    links.previousBrokenAction = m_ui.actions.previousBrokenLink;
    m_linkCheck = new LinkCheckMode(links, this);
    // The address and the records are read when the signal fires, so they belong to the page just
    // extracted. Slots run in the order they were connected; the link check is therefore served
    // first, then the script marks, the script changes and the scripts list.
    connect(m_browserMode, &BrowserMode::extractionDone, m_linkCheck, [this] {
        m_linkCheck->loadEnded(m_browserMode->browser()->LocationURL().toUtf8(),
                               m_browserMode->snapshot().records);
    });

    ScriptMarksPanes marks;
    marks.hyperlinks = m_ui.hyperlinkPage;
    marks.images = m_ui.imagePage;
    marks.linkedFiles = m_ui.linkedFilePage;
    marks.metas = m_ui.metaPage;
    marks.previewArea = m_ui.previewArea;
    m_scriptMarks = new ScriptMarksMode(marks, this);
    // Connected after the link check: the lists are shown before the scripts-off read starts.
    connect(m_browserMode, &BrowserMode::extractionDone, m_scriptMarks, [this] {
        m_scriptMarks->listsShown(
            m_browserMode->browser()->LocationURL(), m_browserMode->snapshot().records,
            m_browserMode->snapshot().provenance, m_browserMode->browser()->page());
    });

    ScriptChangesPanes changes;
    changes.page = m_ui.scriptChangesPage;
    changes.tabs = m_ui.resultTabs;
    changes.reader = m_scriptMarks->reader();
    m_scriptChanges = new ScriptChangesMode(changes, this);
    connect(m_browserMode, &BrowserMode::extractionDone, m_scriptChanges,
            [this] { m_scriptChanges->listsShown(); });
    connect(m_browserMode, &BrowserMode::bodyCaptured, m_scriptChanges,
            [this](const QByteArray &body) {
                // The edit control is asked for at each capture and may be null; the body then
                // goes on with a null page.
                const HtmlEditControl *edit = m_browserMode->editControl();
                m_scriptChanges->bodyCaptured(body, edit ? edit->bodyPage() : nullptr);
            });
    // The marks part reports either marks or their absence, and both the script changes and the
    // scripts list listen to both signals. Only the scripts list receives the note saying why
    // marks are missing; here it is dropped.
    connect(
        m_scriptMarks, &ScriptMarksMode::marksMade, m_scriptChanges,
        guarded([this](const ScriptSummary::Marks &marks) { m_scriptChanges->marksMade(marks); }));
    connect(m_scriptMarks, &ScriptMarksMode::marksMissing, m_scriptChanges,
            guarded([this](const QString &) { m_scriptChanges->marksMissing(); }));

    ScriptsPanes scripts;
    scripts.page = m_ui.scriptsPage;
    scripts.tabs = m_ui.resultTabs;
    scripts.lists = {{"hyperlinks", m_ui.hyperlinkPage},
                     {"images", m_ui.imagePage},
                     {"linked-files", m_ui.linkedFilePage},
                     {"meta", m_ui.metaPage}};
    scripts.marks = m_scriptMarks;
    m_scripts = new ScriptsMode(scripts, this);
    connect(m_browserMode, &BrowserMode::extractionDone, m_scripts,
            [this] { m_scripts->listsShown(); });
    connect(m_scriptMarks, &ScriptMarksMode::marksMade, m_scripts,
            guarded([this](const ScriptSummary::Marks &marks) { m_scripts->marksMade(marks); }));
    connect(m_scriptMarks, &ScriptMarksMode::marksMissing, m_scripts,
            guarded([this](const QString &note) { m_scripts->marksMissing(note); }));

    PaneContext panes;
    panes.dialogs = &m_dialogs;
    panes.shell = &m_shell;
    panes.window = this;
    panes.htmlSaveDialog = &m_htmlSaveDialog;
    panes.textSaveDialog = &m_textSaveDialog;
    // m_editor is tested when the command runs and not when this is built, so the editor may be
    // set after the window's construction. Without one the text goes nowhere.
    panes.openInEditor = [this](const QByteArray &text) {
        if (m_editor)
            m_editor->handOff(text);
    };
    m_paneActions = new PaneActions(panes, this);
}

void TForm1::bindPaneActions() {
    // Each pane is paired with the toolbar whose buttons act on it. A pair must appear only once,
    // since a second entry would connect the same buttons again and run every command twice per
    // click.
    QList<std::pair<TextPane *, PaneToolbar *>> bars{{m_ui.rawDocument, m_ui.rawDocumentToolbar},
                                                     {m_ui.parsedBody, m_ui.parsedBodyToolbar}};
    for (ListPage *page : m_ui.listPages())
        bars.append({page->pane(), page->toolbar()});
    bars.append({m_ui.scriptChangesPage->pane(), m_ui.scriptChangesPage->toolbar()});
    bars.append({m_ui.scriptsPage->pane(), m_ui.scriptsPage->toolbar()});
    // The handlers capture the pane itself, so the four buttons of a bar keep acting on that pane
    // whichever tab is in front.
    for (const auto &[pane, bar] : std::as_const(bars)) {
        connect(bar, &PaneToolbar::defaultEditorClicked, this,
                guarded([this, pane] { m_paneActions->defaultEditor(pane); }));
        connect(bar, &PaneToolbar::internalEditorClicked, this,
                guarded([this, pane] { m_paneActions->internalEditor(pane); }));
        connect(bar, &PaneToolbar::saveClicked, this,
                guarded([this, pane] { m_paneActions->save(pane); }));
        connect(bar, &PaneToolbar::copyClicked, this,
                guarded([this, pane] { m_paneActions->copy(pane); }));
    }

    // Wraps each handler in guarded, so an exception thrown by a command goes to the error handler
    // instead of escaping into Qt's event loop.
    auto bind = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, guarded(handler));
    };
    const MainWindowActions &a = m_ui.actions;
    bind(a.openDocumentInDefaultEditor, [this] { m_paneActions->defaultEditor(m_ui.rawDocument); });
    bind(a.openDocumentInInternalEditor,
         [this] { m_paneActions->internalEditor(m_ui.rawDocument); });
    bind(a.openBodyInDefaultEditor, [this] { m_paneActions->defaultEditor(m_ui.parsedBody); });
    bind(a.openBodyInInternalEditor, [this] { m_paneActions->internalEditor(m_ui.parsedBody); });
    bind(a.saveDocument, [this] { m_paneActions->save(m_ui.rawDocument); });
    bind(a.saveHttpLog, [this] { m_paneActions->saveLines(m_ui.httpLog); });
    bind(a.saveHtmlPlusLog,
         [this] { m_paneActions->saveHtmlPlusLog(m_ui.rawDocument, m_ui.httpLog); });
    bind(a.saveHar, [this] {
        // HOST.har, after the typed address's host.
        const QList<HopTiming> &hops = m_httpFetch->client()->Hops();
        // Only the first hop gives the name, so redirects to other hosts do not change it: a
        // request that starts at example.com and ends elsewhere proposes example.com.har. With no
        // hops or an empty host no new proposal is made.
        if (!hops.isEmpty() && !hops.constFirst().host.isEmpty())
            m_harSaveDialog.propose(QString::fromUtf8(hops.constFirst().host) +
                                    QStringLiteral(".har"));
        // The writer is passed as a callback that puts the archive straight into the opened file,
        // and the hops are read when it runs.
        m_paneActions->saveToFile(m_harSaveDialog, [this](QIODevice &file) {
            return HarWriter::write(&file, m_httpFetch->client()->Hops(),
                                    QByteArrayLiteral("Vantorel Pro"),
                                    QByteArrayLiteral(VANTOREL_VERSION));
        });
    });
    bind(a.saveBody, [this] { m_paneActions->save(m_ui.parsedBody); });
    bind(a.saveHyperlinks, [this] { m_paneActions->saveLines(m_ui.hyperlinks); });
    bind(a.saveEmailLinks, [this] { m_paneActions->saveLines(m_ui.emailLinks); });
    bind(a.saveImages, [this] { m_paneActions->saveLines(m_ui.images); });
    bind(a.saveMetas, [this] { m_paneActions->saveLines(m_ui.metas); });
    bind(a.saveLinkedFiles, [this] { m_paneActions->saveLines(m_ui.linkedFiles); });
    bind(a.saveLinkReport,
         [this] { m_paneActions->saveToFile(m_linkCheck->reportDialog(), m_linkCheck->report()); });
    bind(a.saveScriptChanges, [this] {
        m_paneActions->saveToFile(m_scriptChanges->saveDialog(), m_scriptChanges->unifiedDiff());
    });
    bind(a.saveScripts, [this] { m_paneActions->saveLines(m_ui.scriptsPage->pane()); });
    bind(a.checkLinks, [this] { m_linkCheck->start(); });
    bind(a.nextBrokenLink, [this] { moveToBrokenLink(false); });
    bind(a.previousBrokenLink, [this] { moveToBrokenLink(true); });
    // The pane is flushed before the selection is made, as rawContextMenuAboutToShow does before
    // it asks for the selection's length.
    bind(a.selectAllDocument, [this] {
        m_ui.rawDocument->flush();
        m_ui.rawDocument->selectAll(true);
    });
    bind(a.copySelection, [this] { m_paneActions->copySelection(m_ui.rawDocument); });
    bind(a.saveHtmlCode, [this] { m_paneActions->save(m_ui.rawDocument); });

    connect(m_ui.fileMenu, &QMenu::aboutToShow, this, guarded([this] { fileMenuAboutToShow(); }));
    // With this policy Qt emits a signal in place of opening the pane's own menu. The position
    // arrives relative to the pane, while popup expects screen coordinates, hence the mapping.
    m_ui.rawDocument->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.rawDocument, &QWidget::customContextMenuRequested, this,
            guarded([this](const QPoint &at) {
                rawContextMenuAboutToShow();
                m_ui.rawContextMenu->popup(m_ui.rawDocument->mapToGlobal(at));
            }));
}

void TForm1::moveToBrokenLink(bool backwards) {
    // In the list in front, else the first list that has a broken line (the command is enabled
    // only while one has); the browser tab comes to the front.
    QList<ListPage *> checked{m_ui.hyperlinkPage, m_ui.imagePage, m_ui.linkedFilePage};
    // The cast gives null for a page of another type. A null or unchecked page is not in the list,
    // and the default order then stands. With the images in front, the order becomes images,
    // hyperlinks, linked files.
    auto *shown = qobject_cast<ListPage *>(m_ui.resultTabs->currentWidget());
    if (checked.contains(shown))
        checked.move(checked.indexOf(shown), 0);
    // The test has an effect: nextBroken moves the caret in the pane where it finds a line. The
    // search stops at that page, and a page that answers false has no broken line to move to, so
    // at most one caret changes.
    const auto found = std::find_if(checked.cbegin(), checked.cend(), [&](ListPage *page) {
        return m_linkCheck->nextBroken(page->pane(), backwards);
    });
    if (found == checked.cend())
        return;
    ListPage *page = *found;
    setMode(BrowserModeTab);
    m_ui.resultTabs->setCurrentWidget(page);
    page->pane()->setFocus();
    // nextBroken reports only success, so the line it chose is read back from the caret. value()
    // yields an empty text for a line outside the list.
    int line = 0, index = 0;
    page->pane()->getCursorPosition(&line, &index);
    m_browserMode->browser()->revealAddress(
        QString::fromUtf8(page->pane()->listLines().value(line)));
}

// Sets every File entry from the mode in front and from what the panes hold. Besides the menu's
// opening, the HAR key calls this before it triggers its action, so a rule changed here holds for
// that key as well.
void TForm1::fileMenuAboutToShow() {
    const bool http = mode() == HttpMode;
    const bool document = m_ui.rawDocument->holdsText();
    const bool log = m_ui.httpLog->holdsText();
    const bool body = m_ui.parsedBody->holdsText();
    const MainWindowActions &a = m_ui.actions;
    // Each rule joins the mode with the data the command needs. In HTTP mode with a document but
    // an empty log, Save HTML is enabled while Save HTML + Log stays grey, and all browser entries
    // are grey whatever their lists hold.
    const std::pair<QAction *, bool> rules[] = {
        {a.openDocumentInDefaultEditor, http && document},
        {a.openDocumentInInternalEditor, http && document},
        {a.openBodyInDefaultEditor, !http && body},
        {a.openBodyInInternalEditor, !http && body},
        {a.saveDocument, http && document},
        {a.saveHttpLog, http && log},
        {a.saveHtmlPlusLog, http && log && document},
        {a.saveHar, http && !m_httpFetch->client()->Hops().isEmpty()},
        {a.saveBody, !http && body},
        {a.saveHyperlinks, !http && m_ui.hyperlinks->holdsText()},
        {a.saveEmailLinks, !http && m_ui.emailLinks->holdsText()},
        {a.saveImages, !http && m_ui.images->holdsText()},
        {a.saveMetas, !http && m_ui.metas->holdsText()},
        {a.saveLinkedFiles, !http && m_ui.linkedFiles->holdsText()},
        {a.saveLinkReport, !http && m_linkCheck->hasReport()},
        {a.saveScriptChanges, !http && m_scriptChanges->hasChanges()},
        {a.saveScripts, !http && m_ui.scriptsPage->pane()->holdsText()},
        {a.exit, true},
    };
    for (const auto &rule : rules)
        rule.first->setEnabled(rule.second);
}

void TForm1::rawContextMenuAboutToShow() {
    // The flush comes first so that the selection length and the text test below are both taken
    // from the pane's state after it.
    m_ui.rawDocument->flush();
    m_ui.actions.copySelection->setEnabled(m_ui.rawDocument->selectionLength() > 0);
    const bool document = m_ui.rawDocument->holdsText();
    m_ui.actions.selectAllDocument->setEnabled(document);
    m_ui.actions.saveHtmlCode->setEnabled(document);
}

QString TForm1::historyFilePath() const {
    return ProgramFolder::filePath(QString::fromLatin1(HistoryFile::fileName));
}

int TForm1::mode() const {
    return m_ui.modeTabs->currentIndex();
}

void TForm1::setMode(int mode) {
    m_ui.modeTabs->setCurrentIndex(mode);
}

void TForm1::loadHistory() {
    m_history->setEntries(HistoryFile::load(historyFilePath()));
}

QString TForm1::settingsFilePath() const {
    return ProgramFolder::filePath(QString::fromLatin1(RequestSettings::fileName));
}

// Keeps two forms of the options: m_requestChoice is what the user chose and what the request
// dialog opens with, while the fetch receives what sentBy makes of it. Needs buildParts to have
// created the fetch.
void TForm1::setRequestOptions(const RequestOptions &options) {
    m_requestChoice = options;
    m_httpFetch->setRequestOptions(RequestProfiles::sentBy(options));
    // setChecked emits toggled but not triggered, so marking the entry here does not call
    // requestProfileChosen again and save the settings a second time.
    for (QAction *entry : std::as_const(m_ui.actions.requestAs))
        entry->setChecked(entry->data().toInt() == static_cast<int>(options.profile));
}

// Starts from a copy of the current choice and replaces only the profile, so the other options set
// in the dialog survive a change of profile and are written to the settings file with it.
void TForm1::requestProfileChosen(RequestOptions::Profile profile) {
    RequestOptions options = m_requestChoice;
    options.profile = profile;
    setRequestOptions(options);
    RequestSettings::save(settingsFilePath(), options);
}

// Rejecting the dialog leaves the options in use and the settings file as they were; accepting it
// applies the options first and then saves them.
void TForm1::editRequestClicked() {
    RequestDialog dialog(m_requestChoice, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setRequestOptions(dialog.options());
    RequestSettings::save(settingsFilePath(), dialog.options());
}

// Requests the typed address twice, first with the browser profile and then with the crawler
// profile, and opens a window comparing the two answers. The HTTP tab's own fetch is not used, so
// its document and log are not replaced.
void TForm1::compareClicked() {
    if (m_comparing)
        return;
    const QByteArray address = m_ui.address->address();
    if (address.trimmed().isEmpty())
        return;
    // While this is set, a further Compare command returns at the top, so two comparisons cannot
    // overlap or fight over the overlay.
    m_comparing = true;
    m_ui.overlay->showWork(QStringLiteral("HTTP - Compare Browser and Crawler..."),
                           AddressReader::shown(address));
    // The window's other choices (method, added lines) stay with the custom request.
    RequestOptions browser;
    browser.profile = RequestOptions::Profile::Browser;
    RequestOptions crawler = browser;
    crawler.profile = RequestOptions::Profile::Crawler;
    const FetchSide left = ProfileFetch::run(address, browser, "browser");
    const FetchSide right = ProfileFetch::run(address, crawler, "crawler");
    m_ui.overlay->hide();
    m_comparing = false;
    auto *dialog = new CompareDialog(left, right, FetchComparison::compare(left, right), this);
    // The dialog is shown without blocking and outlives this function, so it has to delete itself
    // on closing. The window as its parent deletes it if it is still open at the end.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

bool TForm1::saveHistory(QString *error) const {
    return HistoryFile::save(historyFilePath(), m_history->entriesForFile(), error);
}

void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    // Set before FormShow runs, so a show event raised meanwhile cannot start it a second time.
    // Later shows, such as after hiding the window, do not reload history or settings.
    m_firstShowDone = true;
    ErrorHandler::run([this] { FormShow(); });
    Q_EMIT shown();
}

// The start-up work that waits for the window to be shown: it loads the stored history and request
// options, brings the View entries in line with the front tab and puts the focus in the address
// box.
void TForm1::FormShow() {
    loadHistory();
    setRequestOptions(RequestSettings::load(settingsFilePath()));
    // Showing the browser tab first and then the HTTP tab runs both tabs' show handling.
    m_ui.modeTabs->setCurrentIndex(BrowserModeTab);
    // The HTTP tab is already in front after construction, so choosing it alone would emit no
    // currentChanged; coming back from the browser tab does. It ends with Page Source disabled and
    // Browser Parsed enabled.
    m_ui.modeTabs->setCurrentIndex(HttpMode);
    m_flags.Closing = false;
    m_ui.address->setFocus();
    m_flags.SkipBodyCapture = false;
    FormResize();
}

void TForm1::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Only reacts to the resize and then returns the base result, so the box still receives its event.
// The box already has its new width at this moment, which FormResize relies on.
bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_ui.rawDocumentBox && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormResize() {
    // The address box fills its region by layout; the raw document's Wrap box sits on the
    // group's caption line, 59 pixels left of the group's right edge.
    if (m_ui.rawWrap && m_ui.rawDocumentBox)
        m_ui.rawWrap->move(m_ui.rawDocumentBox->width() - 59, 0);
}

// Starts a load in the mode in front. The address goes into the history first, the wrap boxes and
// flags are reset for the new page, and what still runs is stopped before the new request begins.
void TForm1::goClicked() {
    const QByteArray text = m_ui.address->address();
    // The cast matters for UTF-8: where char is signed, a byte such as 0xC3 would be -61 and count
    // as blank. Control characters and the space, 0 to 32, are the blank ones.
    auto blank = [](char c) {
        return static_cast<unsigned char>(c) <= 32;
    };
    // all_of is true for an empty range, so an empty address stops here just like one made of
    // spaces, before it can reach the history.
    if (std::all_of(text.cbegin(), text.cend(), blank))
        return;
    m_history->add(text, false);
    // Also undoes the true that FormCloseQuery sets before it finds that the window may not close
    // yet.
    m_flags.SkipBodyCapture = false;
    // Unchecking a checked box emits toggled, and rawWrapToggled then switches wrapping off in the
    // pane; the body's box below works the same way.
    if (m_ui.rawWrap->isChecked() || m_ui.rawDocument->isWrapping())
        m_ui.rawWrap->setChecked(false);
    if (m_ui.bodyWrap->isChecked() || m_ui.parsedBody->isWrapping())
        m_ui.bodyWrap->setChecked(false);
    m_flags.ProgressMaxSet = false;
    if (mode() == HttpMode) {
        // An HTTP load leaves the browser's lists alone, so the check is only stopped; its marks
        // and report stay, which loadStarted would not allow. The earlier request is cancelled
        // before the new one starts.
        m_linkCheck->stopCheck();
        m_httpFetch->cancel();
        m_ui.httpCaption->setText(AddressReader::shown(text));
        m_httpFetch->start();
    } else {
        m_ui.browserCaption->setText(AddressReader::shown(text));
        m_linkCheck->stopCheck();
        // While the edit control is busy no load begins and the parts are not told of one, so they
        // keep their state for the page still shown. The link check has been stopped by then in
        // either case.
        if (!m_browserMode->editControlBusy()) {
            // All four parts hear of the load before navigate is called, so none of them can
            // receive the new page's signals while still set for the old one.
            m_linkCheck->loadStarted();
            m_scriptMarks->loadStarted();
            m_scriptChanges->loadStarted();
            m_scripts->loadStarted();
            m_browserMode->navigate();
        }
    }
}

void TForm1::httpCancelClicked() {
    m_httpFetch->cancel();
}

// The parts that work on the page are cancelled before the browser load itself.
// LinkCheckMode::cancel also ends the loading state that loadStarted began, which stopCheck does
// not do.
void TForm1::browserCancelClicked() {
    m_linkCheck->cancel();
    m_scriptMarks->cancel();
    m_scriptChanges->cancel();
    m_scripts->cancel();
    m_browserMode->cancel();
}

// Command > Cancel does not look at the mode: it ends a request in the HTTP tab and a load in the
// browser tab, whichever is in front.
void TForm1::cancelClicked() {
    httpCancelClicked();
    browserCancelClicked();
}

void TForm1::fileButtonClicked() {
    const QString chosen = m_dialogs.openFile(this, m_openDialog);
    // An empty name means that no file was chosen; the address box and the page stay as they are.
    if (chosen.isEmpty())
        return;
    // The path goes in unescaped; an absolute path already begins with the third slash.
    const QString prefix = chosen.startsWith(QLatin1Char('/')) ? QStringLiteral("file://")
                                                               : QStringLiteral("file:///");
    m_ui.address->setAddress((prefix + chosen).toUtf8());
    goClicked();
}

void TForm1::clearHistoryClicked() {
    if (m_dialogs.confirm(this, QStringLiteral("Do you really want to clear URL history list?")))
        m_history->clear();
}

// Brings the pane's wrapping in line with its check box, with a waiting pointer meanwhile. Both
// ways out set the arrow again, as nothing else here would. After a failure the error is shown and
// the box keeps the state it was clicked to.
void TForm1::wrapToggle(TextPane *pane, QCheckBox *box, bool repaintWindow) {
    Pointer::set(Pointer::Shape::Waiting);
    // repaint draws at once, where update would wait for the event loop and so come only after the
    // wrapping is done.
    if (repaintWindow)
        repaint();
    try {
        pane->setWrapping(box->isChecked());
    } catch (...) {
        m_dialogs.error(this,
                        QStringLiteral("Can't Realign File Content. (WordWrap On/Off Error)"));
        Pointer::set(Pointer::Shape::Arrow);
        return;
    }
    Pointer::set(Pointer::Shape::Arrow);
}

void TForm1::rawWrapToggled() {
    wrapToggle(m_ui.rawDocument, m_ui.rawWrap, false);
}

void TForm1::bodyWrapToggled() {
    wrapToggle(m_ui.parsedBody, m_ui.bodyWrap, true);
}

// Disables the View entry of the tab in front and enables the other. It hangs on the tab change
// and not on the menu, so a click on a tab and the Ctrl+Tab keys keep the entries right too.
void TForm1::httpTabShown() {
    m_ui.actions.viewBrowserParsed->setEnabled(true);
    m_ui.actions.viewPageSource->setEnabled(false);
}

void TForm1::browserTabShown() {
    m_ui.actions.viewBrowserParsed->setEnabled(false);
    m_ui.actions.viewPageSource->setEnabled(true);
}

void TForm1::helpContentsClicked() {
    m_shell.open(HelpFile::path(), ProgramFolder::path());
}

void TForm1::aboutClicked() {
    // The box is optional: while none is set, the About entries do nothing.
    if (m_about)
        m_about->exec();
}

void TForm1::openReference(int index) {
    m_shell.open(ReferenceLinks::address(index), QString());
}

void TForm1::closeEvent(QCloseEvent *event) {
    // Starts as false so that only a FormCloseQuery that returns true lets the window close. If it
    // ends by an exception, the value is still false and the close event is ignored.
    bool allowed = false;
    ErrorHandler::run([&] { allowed = FormCloseQuery(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    // Reached only after consent, when loads and checks have been stopped; the history is written
    // while the window still exists.
    FormClose();
    event->accept();
    QMainWindow::closeEvent(event);
}

// Decides whether the window may close and shuts down the running work if so. The busy test comes
// before anything is stopped, so a refusal leaves loads and checks running.
bool TForm1::FormCloseQuery() {
    Pointer::set(Pointer::Shape::Arrow);
    // Set ahead of the shutdown, so a page that completes from here on is not handed to the edit
    // control.
    m_flags.SkipBodyCapture = true;
    if (m_browserMode->editControlBusy()) {
        m_flags.Closing = false;
        return false;
    }
    // The browser, the link check, the script marks and the HTTP request are stopped before the
    // edit control is released, so work of theirs does not run on after it is gone.
    m_browserMode->stopBrowser();
    m_linkCheck->stopCheck();
    m_scriptMarks->cancel();
    m_httpFetch->cancel();
    m_browserMode->releaseEditControl();
    // Set last: from here the closing probe answers true, and an error ends the program, while one
    // thrown by the steps above still meets the ordinary handling.
    m_flags.Closing = true;
    return true;
}

void TForm1::FormClose() {
    QString error;
    if (!saveHistory(&error)) {
        // The history would be lost: say so, then end as any error while closing does.
        m_dialogs.error(this, QStringLiteral("The URL history could not be saved to \"%1\": %2")
                                  .arg(historyFilePath(), error));
        // The flag must be true before handle is called, because the error handler learns through
        // the probe that the window is closing.
        m_flags.Closing = true;
        ErrorHandler::handle(std::make_exception_ptr(std::runtime_error("history not saved")));
        return;
    }
    m_flags.Closing = true;
}
