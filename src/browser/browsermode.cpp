/*
 * Takes a page from the typed address to the filled lists. fffClick() navigates the embedded
 * browser; when its document is complete, the same address is loaded into the editing control,
 * whose markup goes to Memo1, and a snapshot is requested, from which applySnapshot() fills the
 * lists and the image table. m_navigation ties a snapshot to the navigation that was current when
 * it was requested, and m_released silences the browser's event handlers once the editing control
 * is gone. A left click marks a list's line, and on the image list also shows the matching table
 * row in Memo2.
 */
#include "browser/browsermode.h"

#include "app/addressbox.h"
#include "app/dialogservice.h"
#include "app/errorhandler.h"
#include "app/gradientprogressbar.h"
#include "app/mainwindow.h"
#include "app/statusoverlay.h"
#include "app/textpane.h"
#include "app/waitinggradient.h"
#include "browser/htmleditcontrol.h"
#include "browser/listselection.h"
#include "browser/webbrowser.h"
#include "text/asciicase.h"
#include "text/urlhistory.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <stdexcept>

using ErrorHandler::guarded;

namespace {

const QByteArray blankPage = QByteArrayLiteral("about:blank");

QString noSuchPageText() {
    return QStringLiteral("There is no such page in the net. <About:blank> is just one empty page "
                          "page. Enter URL in the box above to proceed... ");
}

QString cannotOpenText() {
    return QStringLiteral("Can not open this page. Possible cause: spelling error, page doesn't "
                          "exist or is currently unavailable! Hint: Try to load this page in "
                          "<HTTP> mode for more info on this problem.");
}

} // namespace

BrowserMode::BrowserMode(TForm1 *form)
    : QObject(form), m_form(form), m_browser(new WebBrowser(form->previewArea(), this)),
      m_edit(new HtmlEditControl(this)) {
    connect(m_browser, &WebBrowser::DownloadBegin, this,
            guarded([this] { WebBrowser1DownloadBegin(); }));
    connect(m_browser, &WebBrowser::DownloadComplete, this,
            guarded([this] { WebBrowser1DownloadComplete(); }));
    connect(m_browser, &WebBrowser::ProgressChange, this,
            guarded([this](int progress, int max) { WebBrowser1ProgressChange(progress, max); }));
    connect(m_browser, &WebBrowser::NewWindow2, this,
            guarded([this](bool *cancel) { WebBrowser1NewWindow2(cancel); }));
    connect(
        m_browser, &WebBrowser::NavigateError, this,
        guarded([this](const QString &, int, bool *cancel) { WebBrowser1NavigateError(cancel); }));
    connect(m_browser, &WebBrowser::DocumentComplete, this,
            guarded([this] { WebBrowser1DocumentComplete(); }));
    connect(m_edit, &HtmlEditControl::DocumentComplete, this,
            guarded([this] { DHTMLEdit1DocumentComplete(); }));

    watchClicks(form->SynEdit5(), &BrowserMode::SynEdit5Click);
    watchClicks(form->SynEdit8(), &BrowserMode::SynEdit8Click);
    watchClicks(form->SynEdit11(), &BrowserMode::SynEdit11Click);
    watchClicks(form->SynEdit12(), &BrowserMode::SynEdit12Click);
    watchClicks(form->SynEdit13(), &BrowserMode::SynEdit13Click);
}

QByteArray BrowserMode::typedAddress() const {
    return m_form->Url()->address();
}

void BrowserMode::fffClick() {
    // Raised even when the address turns out to be the blank page, so a snapshot still on its way
    // cannot refill the lists cleared here.
    ++m_navigation;
    m_form->SynEdit5()->clearPane();
    m_form->SynEdit8()->clearPane();
    const QByteArray address = typedAddress();
    if (AsciiCase::equalIgnoringCase(address, blankPage)) {
        m_form->dialogs().error(m_form, noSuchPageText());
        m_form->Memo1()->clearPane();
        return;
    }
    StatusOverlay *overlay = m_form->VrBlotter1();
    overlay->showWork(QStringLiteral("Loading Page..."), QString::fromUtf8(address));
    // repaint() draws at once instead of waiting for the event loop, so the overlay is on screen
    // before the navigation begins.
    overlay->repaint();
    m_form->repaint();
    // Lets the first progress event of this navigation set the bar's maximum again.
    m_form->flags().ProgressMaxSet = false;
    m_browser->Navigate(QString::fromUtf8(address));
    m_form->history()->add(address, true);
}

void BrowserMode::SpeedButton2Click() {
    // Set before Stop(), as a document-complete event may still follow: it then leaves out the
    // body capture once and clears the flag.
    m_form->flags().SkipBodyCapture = true;
    m_browser->Stop();
    if (m_edit)
        m_edit->NewDocument();
}

bool BrowserMode::editControlBusy() const {
    return m_edit && m_edit->Busy();
}

void BrowserMode::stopBrowser() {
    m_browser->Stop();
}

void BrowserMode::releaseEditControl() {
    // Set before the delete, so that an event arriving while the control is destroyed already
    // finds the handlers switched off. The null pointer then makes editControlBusy() answer false.
    m_released = true;
    delete m_edit;
    m_edit = nullptr;
}

void BrowserMode::WebBrowser1DownloadBegin() {
    if (m_released)
        return;
    m_form->VrBlotter1()->progressBar()->show();
    m_form->VrBlotter1()->busyBar()->hide();
}

void BrowserMode::WebBrowser1DownloadComplete() {
    if (m_released)
        return;
    m_form->VrBlotter1()->progressBar()->hide();
    m_form->VrBlotter1()->busyBar()->show();
}

void BrowserMode::WebBrowser1ProgressChange(int progress, int progressMax) {
    if (m_released)
        return;
    GradientProgressBar *bar = m_form->VrBlotter1()->progressBar();
    // Only the first event after a navigation start sets the maximum; later events move the
    // position alone, even if they bring another maximum.
    if (!m_form->flags().ProgressMaxSet) {
        m_form->flags().ProgressMaxSet = true;
        bar->setMaximum(progressMax);
    }
    bar->setPosition(progress);
}

void BrowserMode::WebBrowser1NewWindow2(bool *cancel) {
    if (m_released)
        return;
    *cancel = true;
}

void BrowserMode::WebBrowser1NavigateError(bool *cancel) {
    if (m_released)
        return;
    m_form->VrBlotter1()->hide();
    m_form->Memo1()->clearPane();
    m_form->dialogs().error(m_form, cannotOpenText());
    m_browser->Navigate(QString::fromLatin1(blankPage));
    *cancel = true;
}

void BrowserMode::WebBrowser1DocumentComplete() {
    if (m_released)
        return;
    m_form->VrBlotter1()->showWork(QStringLiteral("Analyse Page..."),
                                   QString::fromUtf8(typedAddress()));
    m_edit->setBrowseMode(true);
    // The body is captured by loading the browser's address a second time, in the editing control.
    // That control's own document-complete event then fills Memo1 and hides the overlay.
    if (!m_form->flags().SkipBodyCapture)
        m_edit->LoadURL(m_browser->LocationURL());
    // The skip holds for one document only; the next one is captured again.
    m_form->flags().SkipBodyCapture = false;
    JvTransparentButton3Click();
}

void BrowserMode::DHTMLEdit1DocumentComplete() {
    if (m_released)
        return;
    if (AsciiCase::equalIgnoringCase(typedAddress(), blankPage)) {
        m_form->Memo1()->clearPane();
        return;
    }
    m_edit->setBrowseMode(true);
    m_form->Memo1()->setBytes(m_edit->bodyOuterHtml().toUtf8());
    m_form->VrBlotter1()->hide();
}

void BrowserMode::JvTransparentButton3Click() {
    const quint64 navigation = m_navigation;
    m_browser->readSnapshot(this, [this, navigation](const std::optional<PageSnapshot> &snapshot) {
        // This callback runs when the reading arrives, outside the guarded() event handler that
        // asked for it, so it needs error handling of its own: applySnapshot() throws when nothing
        // could be read.
        ErrorHandler::run([&] {
            if (m_released || navigation != m_navigation)
                return;
            applySnapshot(snapshot);
        });
    });
}

void BrowserMode::applySnapshot(const std::optional<PageSnapshot> &snapshot) {
    m_form->SynEdit5()->clearPane();
    m_form->SynEdit8()->clearPane();
    m_form->SynEdit13()->clearPane();
    if (!snapshot)
        throw std::runtime_error("the document could not be read");
    const PageLists lists = PageLists::build(*snapshot);
    m_form->SynEdit5()->setListLines(lists.hyperlinks);
    m_form->SynEdit8()->setListLines(lists.emailLinks);
    m_form->SynEdit13()->setListLines(lists.images);
    // Replaced together with the image list, because SynEdit13Click() finds a row by its line
    // number alone.
    m_imageTable = lists.imageTable;
    m_form->SynEdit11()->setListLines(lists.metas);
    m_form->SynEdit12()->setListLines(lists.links);
    // Emitted last, so a listener finds all the lists and the table already belonging to the new
    // document.
    Q_EMIT extractionDone();
}

void BrowserMode::SynEdit5Click() {
    ListSelection::markCaretLine(m_form->SynEdit5());
}
void BrowserMode::SynEdit8Click() {
    ListSelection::markCaretLine(m_form->SynEdit8());
}
void BrowserMode::SynEdit11Click() {
    ListSelection::markCaretLine(m_form->SynEdit11());
}
void BrowserMode::SynEdit12Click() {
    ListSelection::markCaretLine(m_form->SynEdit12());
}

void BrowserMode::SynEdit13Click() {
    TextPane *list = m_form->SynEdit13();
    const int line = ListSelection::caretLine(list);
    if (!ListSelection::markCaretLine(list))
        return;
    if (m_imageTable.isEmpty()) {
        m_form->Memo2()->clear();
        return;
    }
    const int row = line - 1;
    if (row < 0 || row >= m_imageTable.size())
        throw std::out_of_range("no image table row for the line");
    m_form->Memo2()->setPlainText(QString::fromUtf8(m_imageTable.at(row).second));
}

// The filter sits on the viewport because a scrolling text widget gets its mouse events there. The
// viewport is also the key by which eventFilter() finds the handler.
void BrowserMode::watchClicks(TextPane *list, void (BrowserMode::*handler)()) {
    ListSelection::prepare(list);
    list->viewport()->installEventFilter(this);
    m_clickTargets.append({list->viewport(), handler});
}

bool BrowserMode::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (const auto &target : m_clickTargets) {
            if (target.first != watched)
                continue;
            // The click handler runs after the list has finished its own handling of the button.
            const auto handler = target.second;
            QTimer::singleShot(0, this, guarded([this, handler] { (this->*handler)(); }));
            break;
        }
    }
    // The release is only watched, not consumed, so the list still handles its own click.
    return QObject::eventFilter(watched, event);
}
