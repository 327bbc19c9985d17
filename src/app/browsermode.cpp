/*
 * Runs a page load from typed address to filled panes. navigate() starts the engine, whose signals
 * drive the overlay's bars; when the document completes, two independent paths begin. One loads
 * the page into the edit control and ends in bodyComplete(), the other takes a snapshot, builds
 * the lists on a worker and ends in applyLists(). m_navigation marks which load a late result
 * belongs to, and m_released silences the signal handlers once the edit control is gone. Clicks in
 * the list panes come in through an event filter.
 */
#include "app/browsermode.h"

#include "app/mainflags.h"
#include "browser/htmleditcontrol.h"
#include "browser/listselection.h"
#include "browser/webbrowser.h"
#include "text/addressreader.h"
#include "text/asciicase.h"
#include "text/urlhistory.h"
#include "ui/addressbox.h"
#include "ui/dialogservice.h"
#include "ui/errorhandler.h"
#include "ui/gradientprogressbar.h"
#include "ui/releaseaside.h"
#include "ui/statusoverlay.h"
#include "ui/textpane.h"
#include "ui/waitinggradient.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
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

// A certificate fault is no spelling error: the engine's reason says what is wrong.
QString certificateText(const QString &reason) {
    return QStringLiteral("Can not open this page: the server's certificate is not accepted. %1")
        .arg(reason);
}

QString rendererText(const QString &reason) {
    return QStringLiteral("Can not show or analyse this page: %1.").arg(reason);
}

} // namespace

BrowserMode::BrowserMode(const BrowserPanes &panes, QObject *parent)
    : QObject(parent), m_panes(panes), m_browser(new WebBrowser(panes.previewArea, this)),
      m_edit(new HtmlEditControl(this)) {
    // The edit control shares the preview area with the browser as its host.
    m_edit->setHost(panes.previewArea);
    m_browser->setPageDialogs(panes.pageDialogs);
    connect(m_browser, &WebBrowser::DownloadBegin, this, guarded([this] { downloadBegin(); }));
    connect(m_browser, &WebBrowser::DownloadComplete, this,
            guarded([this] { downloadComplete(); }));
    connect(m_browser, &WebBrowser::ProgressChange, this,
            guarded([this](int progress, int max) { progressChange(progress, max); }));
    connect(m_browser, &WebBrowser::NewWindow2, this,
            guarded([this](bool *cancel) { newWindow(cancel); }));
    connect(m_browser, &WebBrowser::NavigateError, this,
            guarded([this](const QString &, int, bool *cancel) { navigateError(cancel); }));
    connect(m_browser, &WebBrowser::DocumentComplete, this,
            guarded([this] { documentComplete(); }));
    connect(m_browser, &WebBrowser::RendererEnded, this,
            guarded([this](const QString &reason) { rendererEnded(reason); }));
    connect(m_edit, &HtmlEditControl::DocumentComplete, this, guarded([this] { bodyComplete(); }));

    watchClicks(panes.hyperlinks, &BrowserMode::hyperlinkListClicked);
    watchClicks(panes.emailLinks, &BrowserMode::emailListClicked);
    watchClicks(panes.metas, &BrowserMode::metaListClicked);
    watchClicks(panes.linkedFiles, &BrowserMode::linkedFileListClicked);
    watchClicks(panes.images, &BrowserMode::imageListClicked);
}

QByteArray BrowserMode::typedAddress() const {
    return m_panes.address->address();
}

void BrowserMode::navigate() {
    // Counted up before anything else, so lists still being read for the previous page are dropped
    // when they arrive, even if the new address is refused below.
    ++m_navigation;
    m_panes.hyperlinks->clearPane();
    m_panes.emailLinks->clearPane();
    const QByteArray address = typedAddress();
    // The blank page is refused without a load: no overlay is shown and the address does not enter
    // the history.
    if (AsciiCase::equalIgnoringCase(address, blankPage)) {
        m_panes.dialogs->error(m_panes.window, noSuchPageText());
        m_panes.parsedBody->clearPane();
        return;
    }
    StatusOverlay *overlay = m_panes.overlay;
    overlay->showWork(QStringLiteral("Loading Page..."), AddressReader::shown(address));
    // Painted at once, since starting the load may hold the event loop before an ordinary update
    // gets its turn.
    overlay->repaint();
    m_panes.window->repaint();
    // Lets the first progress report of this load set the bar's maximum again.
    m_panes.flags->ProgressMaxSet = false;
    m_browser->Navigate(QString::fromUtf8(address));
    // The body is read from the document the browser shows, once it holds it.
    if (m_edit)
        m_edit->setSourcePage(m_browser->page());
    m_panes.history->add(address, true);
}

void BrowserMode::cancel() {
    // Set before Stop(), so a document that still completes after the stop is not loaded into the
    // edit control. documentComplete() clears the flag again, so it skips one body at most.
    m_panes.flags->SkipBodyCapture = true;
    m_browser->Stop();
    if (m_edit)
        m_edit->NewDocument();
}

bool BrowserMode::editControlBusy() const {
    return m_edit && m_edit->Busy();
}

// Stops only the engine: unlike cancel(), it leaves the skip flag and the edit control as they
// are.
void BrowserMode::stopBrowser() {
    m_browser->Stop();
}

void BrowserMode::releaseEditControl() {
    // Set before the delete, so a signal arriving from here on returns early. documentComplete()
    // and bodyComplete() use m_edit without a null check and rely on this flag.
    m_released = true;
    delete m_edit;
    m_edit = nullptr;
}

void BrowserMode::downloadBegin() {
    if (m_released)
        return;
    // The two bars stand in for each other: the measured one shows during a download, the busy one
    // after it.
    m_panes.overlay->progressBar()->show();
    m_panes.overlay->busyBar()->hide();
}

void BrowserMode::downloadComplete() {
    if (m_released)
        return;
    m_panes.overlay->progressBar()->hide();
    m_panes.overlay->busyBar()->show();
}

void BrowserMode::progressChange(int progress, int progressMax) {
    if (m_released)
        return;
    GradientProgressBar *bar = m_panes.overlay->progressBar();
    // Only the first report of a load sets the maximum. If it says 100 and a later one says 200,
    // the bar stays on a scale of 100.
    if (!m_panes.flags->ProgressMaxSet) {
        m_panes.flags->ProgressMaxSet = true;
        bar->setMaximum(progressMax);
    }
    bar->setPosition(progress);
}

void BrowserMode::newWindow(bool *cancel) {
    if (m_released)
        return;
    *cancel = true;
}

void BrowserMode::navigateError(bool *cancel) {
    if (m_released)
        return;
    m_panes.overlay->hide();
    m_panes.parsedBody->clearPane();
    // Read before the blank page is loaded below, while the browser still stands at the failed
    // load.
    const QString fault = m_browser->certificateFault();
    m_panes.dialogs->error(m_panes.window,
                           fault.isEmpty() ? cannotOpenText() : certificateText(fault));
    m_browser->Navigate(QString::fromLatin1(blankPage));
    *cancel = true;
}

void BrowserMode::rendererEnded(const QString &reason) {
    if (m_released)
        return;
    // The document went with its renderer: lists being read will not come. Lists and a body
    // already shown stay.
    ++m_navigation;
    m_panes.overlay->hide();
    m_panes.dialogs->error(m_panes.window, rendererText(reason));
}

void BrowserMode::documentComplete() {
    if (m_released)
        return;
    m_panes.overlay->showWork(QStringLiteral("Analyse Page..."),
                              AddressReader::shown(typedAddress()));
    // A skipped capture affects the body alone; the element lists are still read.
    if (!m_panes.flags->SkipBodyCapture)
        m_edit->LoadURL(m_browser->LocationURL());
    m_panes.flags->SkipBodyCapture = false;
    extractElements();
}

void BrowserMode::bodyComplete() {
    if (m_released)
        return;
    // Goes by what the address box holds now, not by the page that was loaded.
    if (AsciiCase::equalIgnoringCase(typedAddress(), blankPage)) {
        m_panes.parsedBody->clearPane();
        return;
    }
    m_panes.parsedBody->setBytes(m_edit->bodyOuterHtml());
    m_panes.overlay->hide();
    Q_EMIT bodyCaptured(m_panes.parsedBody->bytes());
}

void BrowserMode::extractElements() {
    // Copied now and compared after each asynchronous step; a navigate() or an ended renderer in
    // between makes the numbers differ.
    const quint64 navigation = m_navigation;
    m_browser->readSnapshot(this, [this, navigation](const std::optional<PageSnapshot> &snapshot) {
        if (m_released || navigation != m_navigation)
            return;
        // A large page's lists take a while to build: off the window's thread.
        QtConcurrent::run([snapshot] {
            // The worker holds its own copy of the snapshot and touches no widget. An unreadable
            // snapshot travels on as an empty optional, so that applyLists() reports it.
            return snapshot ? std::optional<PageLists>(PageLists::build(*snapshot)) : std::nullopt;
        }).then(this, [this, navigation, snapshot](const std::optional<PageLists> &lists) {
            // This continuation runs on the window's thread but is no guarded slot, so the
            // exception applyLists() can throw is handed to the error handler here.
            ErrorHandler::run([&] {
                // Checked a second time, because another load may have begun while the lists were
                // being built.
                if (m_released || navigation != m_navigation)
                    return;
                applyLists(snapshot, lists);
            });
        });
    });
}

// Does the same work as extractElements() in one synchronous step, without the checks for a newer
// load.
void BrowserMode::applySnapshot(const std::optional<PageSnapshot> &snapshot) {
    applyLists(snapshot,
               snapshot ? std::optional<PageLists>(PageLists::build(*snapshot)) : std::nullopt);
}

void BrowserMode::applyLists(const std::optional<PageSnapshot> &snapshot,
                             const std::optional<PageLists> &lists) {
    // Emptied before the check, so an unreadable document does not leave the previous page's links
    // and images in these panes.
    m_panes.hyperlinks->clearPane();
    m_panes.emailLinks->clearPane();
    m_panes.images->clearPane();
    if (!snapshot || !lists)
        throw std::runtime_error("the document could not be read");
    m_panes.hyperlinks->setListLines(lists->hyperlinks);
    m_panes.emailLinks->setListLines(lists->emailLinks);
    m_panes.images->setListLines(lists->images);
    m_imageTable = lists->imageTable;
    m_imageHasAlt = lists->imageHasAlt;
    m_panes.metas->setListLines(lists->metas);
    m_panes.linkedFiles->setListLines(lists->links);
    // The last page's elements go on a worker: a million of them held the window a while.
    releaseAside(std::move(m_snapshot.anchorHrefs));
    releaseAside(std::move(m_snapshot.records));
    // Assigned only after the old containers were moved out, so little is left to free here. The
    // signal comes last, when panes and members agree.
    m_snapshot = *snapshot;
    Q_EMIT extractionDone();
}

void BrowserMode::hyperlinkListClicked() {
    ListSelection::markCaretLine(m_panes.hyperlinks);
}
void BrowserMode::emailListClicked() {
    ListSelection::markCaretLine(m_panes.emailLinks);
}
void BrowserMode::metaListClicked() {
    ListSelection::markCaretLine(m_panes.metas);
}
void BrowserMode::linkedFileListClicked() {
    ListSelection::markCaretLine(m_panes.linkedFiles);
}

void BrowserMode::imageListClicked() {
    TextPane *list = m_panes.images;
    const int line = ListSelection::caretLine(list);
    // The line was taken before marking; a click that marks nothing leaves the alternative text as
    // it was.
    if (!ListSelection::markCaretLine(list))
        return;
    if (m_imageTable.isEmpty()) {
        m_panes.altText->clear();
        return;
    }
    const int row = line - 1;
    if (row < 0 || row >= m_imageTable.size())
        throw std::out_of_range("no image table row for the line");
    m_panes.altText->setPlainText(QString::fromUtf8(m_imageTable.at(row).second));
}

// The filter sits on the viewport because that is the widget that receives a text pane's mouse
// events, not the pane itself.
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
            // The handler pointer is copied into the timer's call, and the event itself is passed
            // on unconsumed below, so the list still sees the release.
            QTimer::singleShot(0, this, guarded([this, handler] { (this->*handler)(); }));
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
