#include "app/browsertab.h"

#include "app/cancelstrip.h"
#include "app/listpage.h"
#include "app/mainwindowui.h"
#include "export/panetoolbar.h"
#include "ui/collapsiblesplitter.h"
#include "ui/textpane.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace BrowserTab {

namespace {

QWidget *buildSourcePage(MainWindowUi &ui) {
    auto *page = new QWidget(ui.resultTabs);
    auto *pageBox = new QVBoxLayout(page);
    pageBox->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(
        QStringLiteral(" Page Content in Browser (<BODY> - after Parsing from Browser)"), page);
    auto *groupBox = new QVBoxLayout(group);
    groupBox->setContentsMargins(2, 2, 2, 2);
    groupBox->setSpacing(0);
    ui.parsedBodyToolbar =
        new PaneToolbar(PaneToolbar::Style::ImagesOnly, QStringLiteral("Parsed HTML"), group);
    ui.parsedBody = new TextPane(TextPane::Kind::Memo, group);
    ui.parsedBody->setObjectName(QStringLiteral("Memo1"));
    groupBox->addWidget(ui.parsedBody, 1);
    groupBox->addWidget(ui.parsedBodyToolbar);
    ui.bodyWrap = new QCheckBox(QStringLiteral("Wrap"), group);
    ui.bodyWrap->setObjectName(QStringLiteral("CheckBox2"));
    ui.bodyWrap->adjustSize();
    ui.bodyWrap->move(360, 0);
    pageBox->addWidget(group);
    return page;
}

ListPage *addListPage(MainWindowUi &ui, const QString &pageCaption, const QString &toolbarCaption,
                      const QString &paneName) {
    auto *page = new ListPage(toolbarCaption, paneName, ui.resultTabs);
    ui.resultTabs->addTab(page, pageCaption);
    return page;
}

QWidget *buildAltTextBox(MainWindowUi &ui, QWidget *parent) {
    auto *altGroup = new QGroupBox(QStringLiteral(" Alt Text: "), parent);
    auto *altBox = new QVBoxLayout(altGroup);
    altBox->setContentsMargins(2, 2, 2, 2);
    ui.altText = new QPlainTextEdit(altGroup);
    ui.altText->setObjectName(QStringLiteral("Memo2"));
    ui.altText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui.altText->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: aqua; }"));
    ui.altText->setFixedHeight(60);
    altBox->addWidget(ui.altText);
    return altGroup;
}

} // namespace

QWidget *build(MainWindowUi &ui, QWidget *parent) {
    auto *tab = new QWidget(parent);
    tab->setObjectName(QStringLiteral("TabSheet2"));
    auto *box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    QWidget *panel9 = CancelStrip::build(18, &ui.browserCancel, &ui.browserCaption,
                                         QStringLiteral("Browser Parsed: "), tab);
    panel9->setObjectName(QStringLiteral("Panel9"));
    ui.browserCancel->setObjectName(QStringLiteral("SpeedButton2"));
    ui.fileButton = CancelStrip::flatButton(QIcon(), QStringLiteral("File"),
                                            QStringLiteral("Load file from disk"), panel9);
    ui.fileButton->setObjectName(QStringLiteral("SpeedButton3"));
    panel9->layout()->addWidget(ui.fileButton);
    box->addWidget(panel9);

    ui.previewSplitter = new CollapsibleSplitter(Qt::Vertical, 0, 30, tab);
    ui.previewSplitter->setObjectName(QStringLiteral("dfsSplitter2"));
    box->addWidget(ui.previewSplitter, 1);

    ui.previewBox = new QGroupBox(QStringLiteral(" Preview: "), ui.previewSplitter);
    auto *previewBox = new QVBoxLayout(ui.previewBox);
    previewBox->setContentsMargins(2, 2, 2, 2);
    ui.previewArea = new QWidget(ui.previewBox);
    ui.previewArea->setObjectName(QStringLiteral("previewArea"));
    auto *stack = new QStackedLayout(ui.previewArea);
    stack->setContentsMargins(0, 0, 0, 0);
    previewBox->addWidget(ui.previewArea);
    ui.previewSplitter->addWidget(ui.previewBox);

    ui.resultTabs = new QTabWidget(ui.previewSplitter);
    ui.resultTabs->setObjectName(QStringLiteral("PageControl3"));
    // Eight captions share the width of the starting window: a pixel of padding each side lets
    // every one show whole without scroll arrows (two pixels left the last 11 pixels short; the
    // script changes' counts may still bring them).
    ui.resultTabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 1px; }"));
    ui.resultTabs->addTab(buildSourcePage(ui), QStringLiteral("Source"));
    ui.hyperlinkPage = addListPage(ui, QStringLiteral("Hyperlinks <A>"),
                                   QStringLiteral("Hyper Links"), QStringLiteral("SynEdit5"));
    ui.emailLinkPage = addListPage(ui, QStringLiteral("e-mail Links"),
                                   QStringLiteral("Email Links:"), QStringLiteral("SynEdit8"));
    ui.imagePage = addListPage(ui, QStringLiteral("Images"), QStringLiteral("Images"),
                               QStringLiteral("SynEdit13"));
    ui.imagePage->setFoot(buildAltTextBox(ui, ui.imagePage));
    ui.metaPage = addListPage(ui, QStringLiteral("<Meta> Data"), QStringLiteral("Meta Data"),
                              QStringLiteral("SynEdit11"));
    ui.linkedFilePage = addListPage(ui, QStringLiteral("Linked Files <LINK>"),
                                    QStringLiteral("Linked Files"), QStringLiteral("SynEdit12"));
    ui.scriptChangesPage =
        addListPage(ui, QStringLiteral("Script changes"), QStringLiteral("Script Changes"),
                    QStringLiteral("ScriptChanges"));
    ui.scriptsPage = addListPage(ui, QStringLiteral("Scripts"), QStringLiteral("Scripts"),
                                 QStringLiteral("Scripts"));
    ui.hyperlinks = ui.hyperlinkPage->pane();
    ui.emailLinks = ui.emailLinkPage->pane();
    ui.images = ui.imagePage->pane();
    ui.metas = ui.metaPage->pane();
    ui.linkedFiles = ui.linkedFilePage->pane();
    ui.previewSplitter->addWidget(ui.resultTabs);
    ui.previewSplitter->setStretchFactor(1, 1);
    ui.previewSplitter->setSizes({139, 240});
    return tab;
}

} // namespace BrowserTab
