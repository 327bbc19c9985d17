#include "app/mainwindow.h"

#include "app/aboutbox.h"
#include "app/addressbox.h"
#include "app/collapsiblesplitter.h"
#include "app/errorhandler.h"
#include "app/gradientpanel.h"
#include "app/helpfile.h"
#include "app/httpfetch.h"
#include "app/linklabel.h"
#include "app/pointer.h"
#include "app/referencelinks.h"
#include "app/shellservice.h"
#include "app/statusoverlay.h"
#include "app/textpane.h"
#include "browser/browsermode.h"
#include "export/paneactions.h"
#include "export/panetoolbar.h"
#include "text/addressreader.h"
#include "text/historyfile.h"
#include "text/programfolder.h"
#include "text/urlhistory.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ErrorHandler::guarded;

QString shownAddress(const QByteArray &address) {
    // A password typed into an address is never shown.
    return QString::fromUtf8(AddressReader::maskedPassword(address));
}

QToolButton *flatButton(const QIcon &icon, const QString &text, const QString &tip,
                        QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(icon);
    if (!text.isEmpty()) {
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setToolTip(tip);
    return b;
}

QWidget *strip(int height, QWidget *parent) {
    auto *w = new GradientPanel(Qt::Vertical, parent);
    w->setFixedHeight(height);
    return w;
}

} // namespace

TForm1::TForm1(DialogService &dialogs, ShellService &shell, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_shell(shell), m_history(new UrlHistory(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantorel Pro - v.1.0"));
    resize(759, 520);
    move(15, 29);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    m_saveDialog1.filter = QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*");
    m_saveDialog1.defaultSuffix = QStringLiteral("htm");
    m_saveDialog1.confirmOverwrite = true;
    m_saveDialog1.confirmCreate = true;
    m_saveDialog2.filter = QStringLiteral("Text Files|*.txt|All Files (*.*)|*.*");
    m_saveDialog2.defaultSuffix = QStringLiteral("txt");
    m_saveDialog2.confirmOverwrite = true;
    m_saveDialog2.confirmCreate = true;

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *rule = new QFrame(central);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setFixedHeight(6);
    outer->addWidget(rule);

    m_splitter1 = new CollapsibleSplitter(Qt::Horizontal, 0, 1, central);
    m_splitter1->setObjectName(QStringLiteral("dfsSplitter1"));
    outer->addWidget(m_splitter1, 1);
    m_splitter1->addWidget(buildLeftPanel());

    auto *work = new QWidget(m_splitter1);
    work->setObjectName(QStringLiteral("Panel2"));
    auto *workBox = new QVBoxLayout(work);
    workBox->setContentsMargins(0, 0, 0, 0);
    workBox->setSpacing(0);
    workBox->addWidget(buildAddressBar());
    m_pageControl1 = new QTabWidget(work);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));
    m_pageControl1->setTabPosition(QTabWidget::South);
    m_pageControl1->addTab(buildHttpTab(), QStringLiteral("Page Source (HTTP - Pure)"));
    m_pageControl1->addTab(buildBrowserTab(), QStringLiteral("Browser Parsed Page"));
    workBox->addWidget(m_pageControl1, 1);
    m_overlay = new StatusOverlay(work);
    workBox->addWidget(m_overlay);
    m_splitter1->addWidget(work);
    m_splitter1->setStretchFactor(1, 1);
    m_splitter1->setSizes({185, 759 - 185});
    setCentralWidget(central);

    m_httpFetch = new HttpFetch(this);
    m_browserMode = new BrowserMode(this);

    m_paneActions = new PaneActions(this);

    buildMenus();
    bindPaneActions();

    connect(m_pageControl1, &QTabWidget::currentChanged, this, guarded([this](int index) {
                if (index == HttpMode)
                    TabSheet10Show();
                else
                    TabSheet2Show();
            }));
    connect(m_splitter1, &CollapsibleSplitter::layoutChanged, this, [this] { FormResize(); });
    connect(m_splitter3, &CollapsibleSplitter::layoutChanged, this, [this] { FormResize(); });
    m_groupBox2->installEventFilter(this);

    ErrorHandler::setClosingProbe([this] { return m_flags.Closing; });
}

TForm1::~TForm1() {
    ErrorHandler::setClosingProbe({});
}

QWidget *TForm1::buildLeftPanel() {
    auto *panel = new GradientPanel(Qt::Horizontal, this);
    m_panel1 = panel;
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
    connect(help, &LinkLabel::clicked, this, guarded([this] { JvHTLabel6Click(); }));
    box->addWidget(help);
    auto *about = new LinkLabel(QStringLiteral("About Vantorel"), panel);
    about->setObjectName(QStringLiteral("JvHTLabel5"));
    connect(about, &LinkLabel::clicked, this, guarded([this] { JvHTLabel5Click(); }));
    box->addWidget(about);
    box->addSpacing(12);
    box->addWidget(heading(QStringLiteral("Web Resources:")));
    const auto &links = ReferenceLinks::links();
    for (int i = 0; i < links.size(); ++i) {
        auto *l = new LinkLabel(links.at(i).caption, panel);
        static const int handlerNumbers[] = {4, 2, 8, 1, 7, 10, 3, 9};
        l->setObjectName(QStringLiteral("JvHTLabel%1").arg(handlerNumbers[i]));
        connect(l, &LinkLabel::clicked, this, guarded([this, i] { openReference(i); }));
        box->addWidget(l);
    }
    box->addStretch();
    panel->resize(185, panel->height());
    return panel;
}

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
    m_url = new AddressBox(m_history, bar);
    m_url->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_url, 1);
    m_goButton = new QToolButton(bar);
    m_goButton->setObjectName(QStringLiteral("JvTransparentButton2"));
    m_goButton->setText(QStringLiteral("Go!"));
    m_goButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_goButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_goButton->setToolTip(QStringLiteral("Load Page!"));
    m_goButton->setAutoRaise(true);
    QFont bold = m_goButton->font();
    bold.setBold(true);
    m_goButton->setFont(bold);
    m_goButton->setFixedWidth(51);
    row->addWidget(m_goButton);

    connect(m_goButton, &QToolButton::clicked, this, guarded([this] { BitBtn2Click(); }));
    connect(m_url, &AddressBox::enterPressed, this, guarded([this] { BitBtn2Click(); }));
    return bar;
}

QWidget *TForm1::buildHttpTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet10"));
    auto *box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    QWidget *panel11 = strip(19, tab);
    auto *stripRow = new QHBoxLayout(panel11);
    stripRow->setContentsMargins(0, 0, 0, 0);
    m_speedButton1 = flatButton(style()->standardIcon(QStyle::SP_BrowserStop), QString(),
                                QStringLiteral("Cancel"), panel11);
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    stripRow->addWidget(m_speedButton1);
    m_label4 = new QLabel(QStringLiteral("HTML Page Download: "), panel11);
    m_label4->setTextFormat(Qt::PlainText);
    m_label4->setAlignment(Qt::AlignCenter);
    stripRow->addWidget(m_label4, 1);
    box->addWidget(panel11);
    connect(m_speedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }));

    m_splitter3 = new CollapsibleSplitter(Qt::Vertical, 1, 1, tab);
    m_splitter3->setObjectName(QStringLiteral("dfsSplitter3"));
    box->addWidget(m_splitter3, 1);

    m_groupBox2 = new QGroupBox(
        QStringLiteral(" (HTML) Document Received via HTTP (Before Browser parsing): "),
        m_splitter3);
    auto *docBox = new QVBoxLayout(m_groupBox2);
    docBox->setContentsMargins(2, 2, 2, 2);
    docBox->setSpacing(0);
    m_synEdit6 = new TextPane(TextPane::Kind::Memo, m_groupBox2);
    m_synEdit6->setObjectName(QStringLiteral("SynEdit6"));
    docBox->addWidget(m_synEdit6, 1);
    auto *toolbar =
        new PaneToolbar(PaneToolbar::Style::CaptionsUnderImages, QString(), m_groupBox2);
    docBox->addWidget(toolbar);
    m_toolbars.append(toolbar);
    m_checkBox1 = new QCheckBox(QStringLiteral("Wrap"), m_groupBox2);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_checkBox1->adjustSize();
    connect(m_checkBox1, &QCheckBox::toggled, this, guarded([this](bool) { CheckBox1Click(); }));
    m_splitter3->addWidget(m_groupBox2);

    auto *pageControl2 = new QTabWidget(m_splitter3);
    pageControl2->setObjectName(QStringLiteral("PageControl2"));
    pageControl2->tabBar()->hide();
    auto *logGroup =
        new QGroupBox(QStringLiteral(" HTTP Header Info Received Log: "), pageControl2);
    auto *logBox = new QVBoxLayout(logGroup);
    logBox->setContentsMargins(2, 2, 2, 2);
    m_synEdit4 = new TextPane(TextPane::Kind::List, logGroup);
    m_synEdit4->setObjectName(QStringLiteral("SynEdit4"));
    logBox->addWidget(m_synEdit4);
    pageControl2->addTab(logGroup, QStringLiteral("HTTP - Header Received"));
    m_splitter3->addWidget(pageControl2);
    m_splitter3->setStretchFactor(0, 1);
    m_splitter3->setSizes({240, 132});
    return tab;
}

TextPane *TForm1::addListPage(const QString &pageCaption, const QString &toolbarCaption,
                              const QString &objectName, QWidget **pageOut) {
    auto *page = new QWidget(m_pageControl3);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto *toolbar = new PaneToolbar(PaneToolbar::Style::ImagesOnly, toolbarCaption, page);
    box->addWidget(toolbar);
    m_toolbars.append(toolbar);
    auto *pane = new TextPane(TextPane::Kind::List, page);
    pane->setObjectName(objectName);
    box->addWidget(pane, 1);
    m_pageControl3->addTab(page, pageCaption);
    if (pageOut)
        *pageOut = page;
    return pane;
}

QWidget *TForm1::buildBrowserTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet2"));
    auto *box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    QWidget *panel9 = strip(18, tab);
    auto *stripRow = new QHBoxLayout(panel9);
    stripRow->setContentsMargins(0, 0, 0, 0);
    m_speedButton2 = flatButton(style()->standardIcon(QStyle::SP_BrowserStop), QString(),
                                QStringLiteral("Cancel"), panel9);
    m_speedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    stripRow->addWidget(m_speedButton2);
    m_label5 = new QLabel(QStringLiteral("Browser Parsed: "), panel9);
    m_label5->setTextFormat(Qt::PlainText);
    m_label5->setAlignment(Qt::AlignCenter);
    stripRow->addWidget(m_label5, 1);
    m_speedButton3 =
        flatButton(QIcon(), QStringLiteral("File"), QStringLiteral("Load file from disk"), panel9);
    m_speedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    stripRow->addWidget(m_speedButton3);
    box->addWidget(panel9);
    connect(m_speedButton2, &QToolButton::clicked, this, guarded([this] { SpeedButton2Click(); }));
    connect(m_speedButton3, &QToolButton::clicked, this, guarded([this] { SpeedButton3Click(); }));

    m_splitter2 = new CollapsibleSplitter(Qt::Vertical, 0, 30, tab);
    m_splitter2->setObjectName(QStringLiteral("dfsSplitter2"));
    box->addWidget(m_splitter2, 1);

    m_groupBox1 = new QGroupBox(QStringLiteral(" Preview: "), m_splitter2);
    auto *previewBox = new QVBoxLayout(m_groupBox1);
    previewBox->setContentsMargins(2, 2, 2, 2);
    m_previewArea = new QWidget(m_groupBox1);
    m_previewArea->setObjectName(QStringLiteral("previewArea"));
    auto *stack = new QStackedLayout(m_previewArea);
    stack->setContentsMargins(0, 0, 0, 0);
    previewBox->addWidget(m_previewArea);
    m_splitter2->addWidget(m_groupBox1);

    m_pageControl3 = new QTabWidget(m_splitter2);
    m_pageControl3->setObjectName(QStringLiteral("PageControl3"));
    {
        auto *page = new QWidget(m_pageControl3);
        auto *pageBox = new QVBoxLayout(page);
        pageBox->setContentsMargins(0, 0, 0, 0);
        m_sourceGroup = new QGroupBox(
            QStringLiteral(" Page Content in Browser (<BODY> - after Parsing from Browser)"), page);
        auto *groupBox = new QVBoxLayout(m_sourceGroup);
        groupBox->setContentsMargins(2, 2, 2, 2);
        groupBox->setSpacing(0);
        auto *toolbar = new PaneToolbar(PaneToolbar::Style::ImagesOnly,
                                        QStringLiteral("Parsed HTML"), m_sourceGroup);
        m_toolbars.append(toolbar);
        m_memo1 = new TextPane(TextPane::Kind::Memo, m_sourceGroup);
        m_memo1->setObjectName(QStringLiteral("Memo1"));
        groupBox->addWidget(m_memo1, 1);
        groupBox->addWidget(toolbar);
        m_checkBox2 = new QCheckBox(QStringLiteral("Wrap"), m_sourceGroup);
        m_checkBox2->setObjectName(QStringLiteral("CheckBox2"));
        m_checkBox2->adjustSize();
        m_checkBox2->move(360, 0);
        connect(m_checkBox2, &QCheckBox::toggled, this,
                guarded([this](bool) { CheckBox2Click(); }));
        pageBox->addWidget(m_sourceGroup);
        m_pageControl3->addTab(page, QStringLiteral("Source"));
    }
    m_synEdit5 = addListPage(QStringLiteral("Hyperlinks <A>"), QStringLiteral("Hyper Links"),
                             QStringLiteral("SynEdit5"));
    m_synEdit8 = addListPage(QStringLiteral("e-mail Links"), QStringLiteral("Email Links:"),
                             QStringLiteral("SynEdit8"));
    QWidget *imagesPage = nullptr;
    m_synEdit13 = addListPage(QStringLiteral("Images"), QStringLiteral("Images"),
                              QStringLiteral("SynEdit13"), &imagesPage);
    {
        auto *altGroup = new QGroupBox(QStringLiteral(" Alt Text: "), imagesPage);
        auto *altBox = new QVBoxLayout(altGroup);
        altBox->setContentsMargins(2, 2, 2, 2);
        m_memo2 = new QPlainTextEdit(altGroup);
        m_memo2->setObjectName(QStringLiteral("Memo2"));
        m_memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_memo2->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: black; color: aqua; }"));
        m_memo2->setFixedHeight(60);
        altBox->addWidget(m_memo2);
        static_cast<QVBoxLayout *>(imagesPage->layout())->addWidget(altGroup);
    }
    m_synEdit11 = addListPage(QStringLiteral("<Meta> Data"), QStringLiteral("Meta Data"),
                              QStringLiteral("SynEdit11"));
    m_synEdit12 = addListPage(QStringLiteral("Linked Files <LINK>"), QStringLiteral("Linked Files"),
                              QStringLiteral("SynEdit12"));
    m_splitter2->addWidget(m_pageControl3);
    m_splitter2->setStretchFactor(1, 1);
    m_splitter2->setSizes({139, 240});
    return tab;
}

void TForm1::buildMenus() {
    QStyle *s = style();
    auto add = [this](QMenu *menu, const QString &name, const QString &caption, bool enabled,
                      const QIcon &icon = QIcon()) {
        QAction *a = menu->addAction(icon, caption);
        a->setObjectName(name);
        a->setEnabled(enabled);
        return a;
    };
    m_fileMenu = menuBar()->addMenu(QStringLiteral("File"));
    m_fileMenu->setObjectName(QStringLiteral("N1"));
    add(m_fileMenu, QStringLiteral("OpenHTMLDocumentinDefaultEditor1"),
        QStringLiteral("&Open HTML Document in Default Editor"), false,
        s->standardIcon(QStyle::SP_FileDialogDetailedView));
    add(m_fileMenu, QStringLiteral("OpeninInternalEditor1"),
        QStringLiteral("Open in Internal Editor..."), false);
    m_fileMenu->addSeparator();
    add(m_fileMenu, QStringLiteral("OpenBrowserParsedPageBodyinDefaultEditor1"),
        QStringLiteral("Open Browser-Parsed Page Body in Default Editor"), false,
        s->standardIcon(QStyle::SP_FileDialogDetailedView));
    add(m_fileMenu, QStringLiteral("OpeninInternalEditor2"),
        QStringLiteral("Open in Internal Editor..."), false);
    m_fileMenu->addSeparator();
    add(m_fileMenu, QStringLiteral("SaveHTMLReceivedviaHTTP1"),
        QStringLiteral("Save HTML Received via HTTP"), false,
        s->standardIcon(QStyle::SP_DialogSaveButton));
    add(m_fileMenu, QStringLiteral("SaveHTTPLog1"), QStringLiteral("Save HTTP Log"), false);
    add(m_fileMenu, QStringLiteral("SaveHTMLLog1"), QStringLiteral("Save HTML + Log"), false);
    m_fileMenu->addSeparator();
    add(m_fileMenu, QStringLiteral("SavePageBODYAfterParsingbyBrowser1"),
        QStringLiteral("Save Page <BODY> After Parsing by Browser"), false,
        s->standardIcon(QStyle::SP_DialogSaveButton));
    add(m_fileMenu, QStringLiteral("SaveHyperlinksA1"), QStringLiteral("Save Hyperlink List"),
        false);
    add(m_fileMenu, QStringLiteral("SaveemailLinksmailto1"),
        QStringLiteral("Save e-mail Link (mailto:) List"), false);
    add(m_fileMenu, QStringLiteral("SaveImageList1"), QStringLiteral("Save Image List"), false);
    add(m_fileMenu, QStringLiteral("SaveMetaTags1"), QStringLiteral("Save <Meta> Tags"), false);
    add(m_fileMenu, QStringLiteral("SaveLinkedFilesList1"),
        QStringLiteral("Save Linked Files List"), false);
    m_fileMenu->addSeparator();
    QAction *exit = add(m_fileMenu, QStringLiteral("Exit1"), QStringLiteral("E&xit"), true);
    connect(exit, &QAction::triggered, this, [this] { close(); });

    m_viewMenu = menuBar()->addMenu(QStringLiteral("View"));
    QAction *pageSource =
        add(m_viewMenu, QStringLiteral("CopytoClipboard1"), QStringLiteral("Page Source"), false);
    QAction *browserParsed =
        add(m_viewMenu, QStringLiteral("SelectAll1"), QStringLiteral("Browser Parsed"), true);
    connect(pageSource, &QAction::triggered, this, guarded([this] { setMode(HttpMode); }));
    connect(browserParsed, &QAction::triggered, this, guarded([this] { setMode(BrowserModeTab); }));

    m_commandMenu = menuBar()->addMenu(QStringLiteral("Command"));
    QAction *go = add(m_commandMenu, QStringLiteral("Command1"), QStringLiteral("Go!"), true);
    QAction *cancel = add(m_commandMenu, QStringLiteral("Cancel1"), QStringLiteral("Cancel"), true);
    m_commandMenu->addSeparator();
    QAction *clear = add(m_commandMenu, QStringLiteral("ClearURLHistory1"),
                         QStringLiteral("Clear URL History"), true);
    connect(go, &QAction::triggered, this, guarded([this] { BitBtn2Click(); }));
    connect(cancel, &QAction::triggered, this, guarded([this] { Cancel1Click(); }));
    connect(clear, &QAction::triggered, this, guarded([this] { ClearURLHistory1Click(); }));

    m_helpMenu = menuBar()->addMenu(QStringLiteral("Help"));
    QAction *contents = add(m_helpMenu, QStringLiteral("Contents1"), QStringLiteral("Contents"),
                            true, s->standardIcon(QStyle::SP_DialogHelpButton));
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    contents->setShortcutContext(Qt::WindowShortcut);
    m_helpMenu->addSeparator();
    QAction *aboutAction = add(m_helpMenu, QStringLiteral("About1"), QStringLiteral("&About"), true,
                               s->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(contents, &QAction::triggered, this, guarded([this] { JvHTLabel6Click(); }));
    connect(aboutAction, &QAction::triggered, this, guarded([this] { JvHTLabel5Click(); }));

    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    add(m_popupMenu1, QStringLiteral("SelectAll2"), QStringLiteral("Select All"), true);
    add(m_popupMenu1, QStringLiteral("CopytoClipboard2"), QStringLiteral("Copy to Clipboard"), true,
        s->standardIcon(QStyle::SP_FileLinkIcon));
    m_popupMenu1->addSeparator();
    add(m_popupMenu1, QStringLiteral("SaveHTMLCode1"), QStringLiteral("Save HTML Code"), true,
        s->standardIcon(QStyle::SP_DialogSaveButton));
}

void TForm1::bindPaneActions() {
    const QList<TextPane *> panes{m_synEdit6, m_memo1,     m_synEdit5, m_synEdit8,
                                  m_synEdit13, m_synEdit11, m_synEdit12};
    for (int i = 0; i < panes.size(); ++i) {
        TextPane *pane = panes.at(i);
        PaneToolbar *bar = m_toolbars.at(i);
        connect(bar, &PaneToolbar::defaultEditorClicked, this,
                guarded([this, pane] { m_paneActions->defaultEditor(pane); }));
        connect(bar, &PaneToolbar::internalEditorClicked, this,
                guarded([this, pane] { m_paneActions->internalEditor(pane); }));
        connect(bar, &PaneToolbar::saveClicked, this,
                guarded([this, pane] { m_paneActions->save(pane); }));
        connect(bar, &PaneToolbar::copyClicked, this,
                guarded([this, pane] { m_paneActions->copy(pane); }));
    }

    auto bind = [this](const char *name, auto handler) {
        connect(action(QLatin1String(name)), &QAction::triggered, this, guarded(handler));
    };
    bind("OpenHTMLDocumentinDefaultEditor1", [this] { m_paneActions->defaultEditor(m_synEdit6); });
    bind("OpeninInternalEditor1", [this] { m_paneActions->internalEditor(m_synEdit6); });
    bind("OpenBrowserParsedPageBodyinDefaultEditor1",
         [this] { m_paneActions->defaultEditor(m_memo1); });
    bind("OpeninInternalEditor2", [this] { m_paneActions->internalEditor(m_memo1); });
    bind("SaveHTMLReceivedviaHTTP1", [this] { m_paneActions->save(m_synEdit6); });
    bind("SaveHTTPLog1", [this] { m_paneActions->saveLines(m_synEdit4); });
    bind("SaveHTMLLog1", [this] { m_paneActions->saveHtmlPlusLog(); });
    bind("SavePageBODYAfterParsingbyBrowser1", [this] { m_paneActions->save(m_memo1); });
    bind("SaveHyperlinksA1", [this] { m_paneActions->saveLines(m_synEdit5); });
    bind("SaveemailLinksmailto1", [this] { m_paneActions->saveLines(m_synEdit8); });
    bind("SaveImageList1", [this] { m_paneActions->saveLines(m_synEdit13); });
    bind("SaveMetaTags1", [this] { m_paneActions->saveLines(m_synEdit11); });
    bind("SaveLinkedFilesList1", [this] { m_paneActions->saveLines(m_synEdit12); });
    bind("SelectAll2", [this] {
        m_synEdit6->flush();
        m_synEdit6->selectAll(true);
    });
    bind("CopytoClipboard2", [this] { m_paneActions->copySelection(m_synEdit6); });
    bind("SaveHTMLCode1", [this] { m_paneActions->save(m_synEdit6); });

    connect(m_fileMenu, &QMenu::aboutToShow, this, guarded([this] { N1Click(); }));
    m_synEdit6->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_synEdit6, &QWidget::customContextMenuRequested, this,
            guarded([this](const QPoint &at) {
                PopupMenu1Popup();
                m_popupMenu1->popup(m_synEdit6->mapToGlobal(at));
            }));
}

void TForm1::N1Click() {
    const bool http = mode() == HttpMode;
    const bool document = m_synEdit6->holdsText();
    const bool log = m_synEdit4->holdsText();
    const bool body = m_memo1->holdsText();
    const struct {
        const char *name;
        bool enabled;
    } rules[] = {
        {"OpenHTMLDocumentinDefaultEditor1", http && document},
        {"OpeninInternalEditor1", http && document},
        {"OpenBrowserParsedPageBodyinDefaultEditor1", !http && body},
        {"OpeninInternalEditor2", !http && body},
        {"SaveHTMLReceivedviaHTTP1", http && document},
        {"SaveHTTPLog1", http && log},
        {"SaveHTMLLog1", http && log && document},
        {"SavePageBODYAfterParsingbyBrowser1", !http && body},
        {"SaveHyperlinksA1", !http && m_synEdit5->holdsText()},
        {"SaveemailLinksmailto1", !http && m_synEdit8->holdsText()},
        {"SaveImageList1", !http && m_synEdit13->holdsText()},
        {"SaveMetaTags1", !http && m_synEdit11->holdsText()},
        {"SaveLinkedFilesList1", !http && m_synEdit12->holdsText()},
        {"Exit1", true},
    };
    for (const auto &rule : rules)
        action(QLatin1String(rule.name))->setEnabled(rule.enabled);
}

void TForm1::PopupMenu1Popup() {
    m_synEdit6->flush();
    action(QStringLiteral("CopytoClipboard2"))->setEnabled(m_synEdit6->hasSelectedText());
    const bool document = m_synEdit6->holdsText();
    action(QStringLiteral("SelectAll2"))->setEnabled(document);
    action(QStringLiteral("SaveHTMLCode1"))->setEnabled(document);
}

QAction *TForm1::action(const QString &objectName) const {
    return findChild<QAction *>(objectName);
}

QString TForm1::historyFilePath() const {
    return ProgramFolder::filePath(QString::fromLatin1(HistoryFile::fileName));
}

int TForm1::mode() const {
    return m_pageControl1->currentIndex();
}

void TForm1::setMode(int mode) {
    m_pageControl1->setCurrentIndex(mode);
}

void TForm1::loadHistory() {
    m_history->setEntries(HistoryFile::load(historyFilePath()));
}

bool TForm1::saveHistory(QString *error) const {
    return HistoryFile::save(historyFilePath(), m_history->entriesForFile(), error);
}

void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    ErrorHandler::run([this] { FormShow(); });
    Q_EMIT shown();
}

void TForm1::FormShow() {
    loadHistory();
    // Showing the browser tab first and then the HTTP tab runs both tabs' show handling.
    m_pageControl1->setCurrentIndex(BrowserModeTab);
    m_pageControl1->setCurrentIndex(HttpMode);
    m_flags.Closing = false;
    m_url->setFocus();
    m_flags.SkipBodyCapture = false;
    FormResize();
}

void TForm1::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_groupBox2 && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormResize() {
    // The address box fills its region by layout; the raw document's Wrap box sits on the
    // group's caption line, 59 pixels left of the group's right edge.
    if (m_checkBox1 && m_groupBox2)
        m_checkBox1->move(m_groupBox2->width() - 59, 0);
}

void TForm1::BitBtn2Click() {
    const QByteArray text = m_url->address();
    auto blank = [](char c) {
        return static_cast<unsigned char>(c) <= 32;
    };
    if (std::all_of(text.cbegin(), text.cend(), blank))
        return;
    m_history->add(text, false);
    m_flags.SkipBodyCapture = false;
    if (m_checkBox1->isChecked() || m_synEdit6->isWrapping())
        m_checkBox1->setChecked(false);
    if (m_checkBox2->isChecked() || m_memo1->isWrapping())
        m_checkBox2->setChecked(false);
    m_flags.ProgressMaxSet = false;
    if (mode() == HttpMode) {
        m_httpFetch->SpeedButton1Click();
        m_label4->setText(shownAddress(text));
        m_httpFetch->BitBtn4Click();
    } else {
        m_label5->setText(shownAddress(text));
        if (!m_browserMode->editControlBusy())
            m_browserMode->fffClick();
    }
}

void TForm1::SpeedButton1Click() {
    m_httpFetch->SpeedButton1Click();
}

void TForm1::SpeedButton2Click() {
    m_browserMode->SpeedButton2Click();
}

void TForm1::Cancel1Click() {
    SpeedButton1Click();
    SpeedButton2Click();
}

void TForm1::SpeedButton3Click() {
    const QString chosen = m_dialogs.openFile(this, m_openDialog);
    if (chosen.isEmpty())
        return;
    // The path goes in unescaped; an absolute path already begins with the third slash.
    const QString prefix = chosen.startsWith(QLatin1Char('/')) ? QStringLiteral("file://")
                                                               : QStringLiteral("file:///");
    m_url->setAddress((prefix + chosen).toUtf8());
    BitBtn2Click();
}

void TForm1::ClearURLHistory1Click() {
    if (m_dialogs.confirm(this, QStringLiteral("Do you really want to clear URL history list?")))
        m_history->clear();
}

void TForm1::wrapToggle(TextPane *pane, QCheckBox *box, bool repaintWindow) {
    Pointer::set(Pointer::Shape::Waiting);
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

void TForm1::CheckBox1Click() {
    wrapToggle(m_synEdit6, m_checkBox1, false);
}

void TForm1::CheckBox2Click() {
    wrapToggle(m_memo1, m_checkBox2, true);
}

void TForm1::TabSheet10Show() {
    action(QStringLiteral("SelectAll1"))->setEnabled(true);
    action(QStringLiteral("CopytoClipboard1"))->setEnabled(false);
}

void TForm1::TabSheet2Show() {
    action(QStringLiteral("SelectAll1"))->setEnabled(false);
    action(QStringLiteral("CopytoClipboard1"))->setEnabled(true);
}

void TForm1::JvHTLabel6Click() {
    m_shell.open(HelpFile::path(), ProgramFolder::path());
}

void TForm1::JvHTLabel5Click() {
    if (m_about)
        m_about->exec();
}

void TForm1::openReference(int index) {
    m_shell.open(ReferenceLinks::address(index), QString());
}

void TForm1::closeEvent(QCloseEvent *event) {
    bool allowed = false;
    ErrorHandler::run([&] { allowed = FormCloseQuery(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    QMainWindow::closeEvent(event);
}

bool TForm1::FormCloseQuery() {
    Pointer::set(Pointer::Shape::Arrow);
    m_flags.SkipBodyCapture = true;
    if (m_browserMode->editControlBusy()) {
        m_flags.Closing = false;
        return false;
    }
    m_browserMode->stopBrowser();
    m_httpFetch->SpeedButton1Click();
    try {
        m_browserMode->releaseEditControl();
    } catch (...) {
    }
    m_flags.Closing = true;
    return true;
}

void TForm1::FormClose() {
    QString error;
    if (!saveHistory(&error)) {
        // The history would be lost: say so, then end as any error while closing does.
        m_dialogs.error(this, QStringLiteral("The URL history could not be saved to \"%1\": %2")
                                  .arg(historyFilePath(), error));
        m_flags.Closing = true;
        ErrorHandler::handle(std::make_exception_ptr(std::runtime_error("history not saved")));
        return;
    }
    m_flags.Closing = true;
}
