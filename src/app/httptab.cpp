/*
 * Builds the widget tree of the HTTP tab from top to bottom: the cancel strip, then a splitter
 * with the raw document above and the log pages below. Pointers that other code needs are stored
 * in `ui`, while Qt's parent links own the widgets. Nothing is connected here. Some steps depend
 * on earlier ones, since later widgets take stored pointers as parents or arguments.
 */
#include "app/httptab.h"

#include "app/cancelstrip.h"
#include "app/hopdetail.h"
#include "app/hoptimeline.h"
#include "app/mainwindowui.h"
#include "app/timelinelegend.h"
#include "export/panetoolbar.h"
#include "ui/collapsiblesplitter.h"
#include "ui/textpane.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace HttpTab {

QWidget *build(MainWindowUi &ui, QWidget *parent) {
    auto *tab = new QWidget(parent);
    tab->setObjectName(QStringLiteral("TabSheet10"));
    auto *box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    // Receives the addresses of the two `ui` pointers and has to fill them before it returns, as
    // httpCancel is used just below.
    QWidget *panel11 = CancelStrip::build(19, &ui.httpCancel, &ui.httpCaption,
                                          QStringLiteral("HTML Page Download: "), tab);
    panel11->setObjectName(QStringLiteral("Panel11"));
    ui.httpCancel->setObjectName(QStringLiteral("SpeedButton1"));
    box->addWidget(panel11);

    ui.httpSplitter = new CollapsibleSplitter(Qt::Vertical, 1, 1, tab);
    ui.httpSplitter->setObjectName(QStringLiteral("dfsSplitter3"));
    // Stretch 1 gives the splitter the spare height; the strip above is added without stretch.
    box->addWidget(ui.httpSplitter, 1);

    ui.rawDocumentBox = new QGroupBox(
        QStringLiteral(" (HTML) Document Received via HTTP (Before Browser parsing): "),
        ui.httpSplitter);
    auto *docBox = new QVBoxLayout(ui.rawDocumentBox);
    docBox->setContentsMargins(2, 2, 2, 2);
    docBox->setSpacing(0);
    ui.rawDocument = new TextPane(TextPane::Kind::Memo, ui.rawDocumentBox);
    ui.rawDocument->setObjectName(QStringLiteral("SynEdit6"));
    docBox->addWidget(ui.rawDocument, 1);
    ui.rawNote = new QLabel(ui.rawDocumentBox);
    ui.rawNote->setObjectName(QStringLiteral("DecodedNote"));
    ui.rawNote->setAccessibleName(QStringLiteral("Decoded view note"));
    ui.rawNote->setWordWrap(true);
    // Plain text keeps Qt from reading markup into the note, so characters such as < appear as
    // they are.
    ui.rawNote->setTextFormat(Qt::PlainText);
    ui.rawNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until HttpFetch::showDecodedNote() has a text for it, so an empty note takes no room
    // in the layout.
    ui.rawNote->hide();
    docBox->addWidget(ui.rawNote);
    ui.rawDocumentToolbar =
        new PaneToolbar(PaneToolbar::Style::CaptionsUnderImages, QString(), ui.rawDocumentBox);
    docBox->addWidget(ui.rawDocumentToolbar);
    ui.rawDecoded = new QToolButton(ui.rawDocumentToolbar);
    ui.rawDecoded->setObjectName(QStringLiteral("DecodedSwitch"));
    ui.rawDecoded->setText(QStringLiteral("Decoded"));
    // Checkable makes the button keep its state between clicks, as a switch needs.
    ui.rawDecoded->setCheckable(true);
    ui.rawDecoded->setToolTip(
        QStringLiteral("Show the body with its chunked framing and content coding (gzip, deflate, "
                       "br) undone; Save, Copy and the editors then take these bytes"));
    ui.rawDocumentToolbar->addTool(ui.rawDecoded);
    // Placed on the group's caption line by the window as it resizes.
    ui.rawWrap = new QCheckBox(QStringLiteral("Wrap"), ui.rawDocumentBox);
    ui.rawWrap->setObjectName(QStringLiteral("CheckBox1"));
    // The box is in no layout, so nothing else here gives it a size.
    ui.rawWrap->adjustSize();
    // Added before the log tabs, which makes it index 0, the one the stretch factor below refers
    // to.
    ui.httpSplitter->addWidget(ui.rawDocumentBox);

    ui.logTabs = new QTabWidget(ui.httpSplitter);
    ui.logTabs->setObjectName(QStringLiteral("PageControl2"));
    auto *logGroup = new QGroupBox(QStringLiteral(" HTTP Header Info Received Log: "), ui.logTabs);
    auto *logBox = new QVBoxLayout(logGroup);
    logBox->setContentsMargins(2, 2, 2, 2);
    ui.httpLog = new TextPane(TextPane::Kind::List, logGroup);
    ui.httpLog->setObjectName(QStringLiteral("SynEdit4"));
    logBox->addWidget(ui.httpLog);
    ui.logTabs->addTab(logGroup, QStringLiteral("HTTP - Header Received"));
    auto *timelineSplit = new QSplitter(Qt::Vertical, ui.logTabs);
    // Neither pane vanishes: the table keeps its few rows, the detail pane its least height.
    timelineSplit->setChildrenCollapsible(false);
    auto *timelinePage = new QWidget(timelineSplit);
    auto *timelineBox = new QVBoxLayout(timelinePage);
    timelineBox->setContentsMargins(0, 0, 0, 0);
    timelineBox->setSpacing(0);
    ui.timeline = new HopTimeline(timelinePage);
    timelineBox->addWidget(ui.timeline, 1);
    // The legend takes the timeline as an argument, so the timeline has to be created first.
    timelineBox->addWidget(new TimelineLegend(ui.timeline, timelinePage));
    timelineSplit->addWidget(timelinePage);
    ui.hopDetail = new HopDetail(timelineSplit);
    timelineSplit->addWidget(ui.hopDetail);
    // Extra height goes to the table page; the detail pane, left at the default factor 0, keeps
    // its size.
    timelineSplit->setStretchFactor(0, 1);
    ui.logTabs->addTab(timelineSplit, QStringLiteral("Timeline"));
    ui.httpSplitter->addWidget(ui.logTabs);
    ui.httpSplitter->setStretchFactor(0, 1);
    // QSplitter shares out its real height in proportion to these sizes, within the widgets'
    // limits: 744 pixels without the handle would give 480 and 264.
    ui.httpSplitter->setSizes({240, 132});
    // The log area never shrinks below what shows the Timeline's rows (unless collapsed by its
    // button), in a window of any size, after a restart or a maximise.
    ui.httpSplitter->setKeepsHintWhileOpen(true);
    return tab;
}

} // namespace HttpTab
