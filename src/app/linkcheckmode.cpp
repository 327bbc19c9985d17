/*
 * Checks the addresses of a page and shows the verdicts as line marks, a summary line and a table
 * of rows under each of three lists. start() maps each listed address to its lines and hands all
 * addresses to the checker, whose signals then drive showResult(), showProgress() and finished().
 * A page load stops a running check, and no new one can start until loadEnded() or cancel(). The
 * buttons and actions follow the flags m_loading and m_brokenLine and the checker's own state, so
 * updateEnabled() has to run after these change.
 */
#include "app/linkcheckmode.h"

#include "app/listpage.h"
#include "browser/addressuses.h"
#include "http/linkchecker.h"
#include "http/linkfindings.h"
#include "http/linkrules.h"
#include "http/linksummary.h"
#include "text/addressreader.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/findingsbox.h"
#include "ui/gradientprogressbar.h"
#include "ui/releaseaside.h"
#include "ui/statusoverlay.h"
#include "ui/summaryline.h"
#include "ui/textpane.h"
#include "ui/waitinggradient.h"

#include <QAction>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

using ErrorHandler::guarded;

namespace {

// One row ties a verdict to its mark and to the words the legend uses for that mark. `look`
// describes symbol and colour by hand, so change the three together.
struct MarkStyle final {
    LinkVerdict verdict;
    QsciScintilla::MarkerSymbol symbol;
    QColor color;
    const char *look;
};

// A check of a slow site may wait this long per request; longer is no link check any more.
constexpr int maxTimeLimitSeconds = 300;

// Shapes differ as well as colours, so that the marks read without colour too.
const MarkStyle markStyles[] = {
    {LinkVerdict::Ok, QsciScintilla::Circle, QColor(0, 200, 0), "green circle"},
    {LinkVerdict::OtherHost, QsciScintilla::RightArrow, QColor(0, 200, 255), "blue arrow"},
    {LinkVerdict::ClientError, QsciScintilla::Rectangle, QColor(255, 40, 40), "red square"},
    {LinkVerdict::ServerError, QsciScintilla::RightTriangle, QColor(255, 140, 0),
     "orange triangle"},
    {LinkVerdict::NoAnswer, QsciScintilla::Minus, QColor(255, 40, 40), "red bar"},
    {LinkVerdict::CertificateFault, QsciScintilla::Plus, QColor(255, 0, 255), "magenta cross"},
    {LinkVerdict::BadRedirect, QsciScintilla::ThreeRightArrows, QColor(255, 40, 40), "red arrows"},
    {LinkVerdict::NotChecked, QsciScintilla::SmallRectangle, QColor(128, 128, 128),
     "small grey square"},
};

// Builds the text shown at a mark: the reason, then the final address only when it differs from
// the one asked, with its password masked, then the time. A negative elapsedMs leaves out the time
// line, while 0 shows as "0 ms".
QString toolTip(const LinkResult &r) {
    QString tip = r.reason;
    if (!r.finalAddress.isEmpty() && r.finalAddress != r.address)
        tip += QStringLiteral("\nfinal address: ") +
               QString::fromUtf8(AddressReader::maskedLinkPassword(r.finalAddress));
    if (r.elapsedMs >= 0)
        tip += QStringLiteral("\n%1 ms").arg(r.elapsedMs);
    return tip;
}

} // namespace

// The order is that of the page list in the constructor: hyperlinks, images, linked files.
QList<TextPane *> LinkCheckPanes::panes() const {
    return {hyperlinks->pane(), images->pane(), linkedFiles->pane()};
}

LinkCheckMode::LinkCheckMode(const LinkCheckPanes &panes, QObject *parent)
    : QObject(parent), m_panes(panes), m_checker(new LinkChecker(this)),
      m_checkButton(new QToolButton(panes.hyperlinks)),
      m_legendButton(new QToolButton(panes.hyperlinks)),
      m_timeLimit(new QSpinBox(panes.hyperlinks)), m_reportDialog(FileDialogSettings::textSave()) {
    m_reportDialog.filter = QStringLiteral("Tab-Separated Values|*.tsv|All Files|*");
    m_reportDialog.defaultSuffix = QStringLiteral("tsv");
    m_reportDialog.confirmCreate = false;

    for (TextPane *pane : panes.panes()) {
        // Indexed by verdict, with -1 for a verdict that has no style. The size rests on
        // NotChecked having the highest value in markStyles; a style with a higher one would index
        // past the end.
        QList<int> kinds(int(LinkVerdict::NotChecked) + 1, -1);
        for (const MarkStyle &style : markStyles)
            kinds[int(style.verdict)] = pane->defineMark(style.symbol, style.color);
        // Mark numbers are kept per pane, because each pane defines its own marks.
        m_kinds.insert(pane, kinds);
    }

    m_checkButton->setObjectName(QStringLiteral("CheckLinksButton"));
    m_checkButton->setText(QStringLiteral("Check Links"));
    m_checkButton->setToolTip(QStringLiteral("Ask every http and https address of the hyperlink, "
                                             "image and linked-file lists for its status"));
    m_checkButton->setAutoRaise(true);
    m_legendButton->setObjectName(QStringLiteral("LinkMarksLegendButton"));
    m_legendButton->setText(QStringLiteral("?"));
    m_legendButton->setAccessibleName(QStringLiteral("Link check marks"));
    m_legendButton->setToolTip(legendText());
    m_legendButton->setAutoRaise(true);
    m_timeLimit->setObjectName(QStringLiteral("LinkTimeLimit"));
    m_timeLimit->setRange(1, maxTimeLimitSeconds);
    // Set before valueChanged is connected, so this first value does not reach the checker; only
    // later changes do.
    m_timeLimit->setValue(LinkRules::requestTimeoutMs / 1000);
    m_timeLimit->setSuffix(QStringLiteral(" s"));
    m_timeLimit->setAccessibleName(QStringLiteral("Link check time limit per request"));
    m_timeLimit->setToolTip(QStringLiteral("How long the link check waits for each request (each "
                                           "redirect, each HEAD or GET) before it reports \"no "
                                           "answer\""));
    panes.hyperlinks->addTool(m_checkButton);
    panes.hyperlinks->addTool(m_timeLimit);
    panes.hyperlinks->addTool(m_legendButton);
    // A page's position here is its list number. The boxes' line signals carry that number, and
    // showVerdicts() must name its lists in the same order, or a row would lead to the wrong page.
    const QList<ListPage *> pages{panes.hyperlinks, panes.images, panes.linkedFiles};
    const struct {
        const char *key;
        const char *filter;
        const char *leadsTo;
    } counts[] = {
        {"", "All checked", "Show the verdicts of all the checked addresses"},
        {"broken", "Broken", "Show the broken addresses"},
        {"warnings", "Warnings", "Show the addresses whose answer came from another host"},
        {"not-checked", "Not checked", "Show the addresses that are not http or https"}};
    for (int list = 0; list < pages.size(); ++list) {
        ListPage *page = pages.at(list);
        auto *summary = new SummaryLine(page);
        summary->setObjectName(QStringLiteral("LinkCheckSummary"));
        summary->hide();
        auto *verdicts =
            new FindingsBox(QStringLiteral("Link check"), LinkFindings::headers(), page);
        verdicts->setObjectName(QStringLiteral("LinkCheckVerdicts"));
        verdicts->setPreferredList(list);
        for (const auto &count : counts) {
            verdicts->addFilter(QLatin1String(count.filter), count.key);
            summary->setCountAction(*count.key ? QByteArray(count.key) : QByteArray("checked"),
                                    QLatin1String(count.leadsTo));
        }
        summary->addTrailing(verdicts->filterControls());
        page->addAbove(summary);
        page->addBelow(verdicts);
        connect(summary, &SummaryLine::countActivated, verdicts,
                guarded([verdicts](const QByteArray &key) {
                    verdicts->showCategory(key == "checked" ? QByteArray() : key);
                }));
        // Going through the rows follows them in this page's list; another list's line is gone
        // to when asked.
        connect(verdicts, &FindingsBox::lineCurrent, page, guarded([page, list](int at, int line) {
                    if (at == list)
                        page->pane()->selectLine(line);
                }));
        // The page list is captured by copy, since the local one is gone when the signal comes.
        // Here `target` may be any of the three lists, not just this page's.
        connect(verdicts, &FindingsBox::lineActivated, page,
                guarded([pages](int target, int line) { pages.at(target)->goToLine(line); }));
        m_summaries.append(summary);
        m_verdicts.append(verdicts);
    }
    connect(m_checkButton, &QToolButton::clicked, this, guarded([this] { start(); }));
    connect(m_timeLimit, &QSpinBox::valueChanged, this,
            guarded([this](int seconds) { m_checker->setTimeoutMs(seconds * 1000); }));
    connect(m_checker, &LinkChecker::resultReady, this,
            guarded([this](const LinkResult &r) { showResult(r); }));
    connect(m_checker, &LinkChecker::progress, this,
            guarded([this](int done, int total) { showProgress(done, total); }));
    connect(m_checker, &LinkChecker::finished, this, guarded([this] { finished(); }));
    updateEnabled();
}

// Made from markStyles, the table that also defines the marks, so a verdict added there appears in
// the legend too.
QString LinkCheckMode::legendText() {
    QStringList lines{QStringLiteral("Link check marks:")};
    for (const MarkStyle &style : markStyles)
        lines.append(QLatin1String(style.look) + QStringLiteral(": ") +
                     LinkRules::verdictName(style.verdict));
    lines.append(QStringLiteral("Point at a mark for the status, final address and time."));
    return lines.join(QLatin1Char('\n'));
}

// Joins the addresses found in the page's element records with those of the three lists. It is
// worked out anew at each call, so it reflects the lists as they are then. The list names are the
// same as in showVerdicts().
QList<AddressUse> LinkCheckMode::uses() const {
    QList<AddressUse> uses = AddressUses::of(m_records);
    AddressUses::addLines(uses, "hyperlinks", m_panes.hyperlinks->pane()->listLines());
    AddressUses::addLines(uses, "images", m_panes.images->pane()->listLines());
    AddressUses::addLines(uses, "linked-files", m_panes.linkedFiles->pane()->listLines());
    return uses;
}

void LinkCheckMode::start() {
    // Covers callers other than the disabled button: a second start would wipe the marks of the
    // running check, and during a load the lists may still change.
    if (isRunning() || m_loading)
        return;
    setSummary(QString());
    for (FindingsBox *verdicts : std::as_const(m_verdicts))
        verdicts->clear();
    m_lines.clear();
    m_brokenLine = false;
    for (TextPane *pane : m_panes.panes()) {
        pane->clearMarks(m_kinds.value(pane));
        const QList<QByteArray> &lines = pane->listLines();
        for (int i = 0; i < lines.size(); ++i)
            m_lines[lines.at(i)].append({pane, i});
    }
    QList<QByteArray> addresses;
    for (const AddressUse &use : uses())
        addresses.append(use.address);
    if (addresses.isEmpty())
        return;
    m_hasReport = true;
    m_started = QDateTime::currentDateTime();
    // Kept from the start of the check, as the spin box may have moved by the time report() is
    // asked for.
    m_timeLimitMs = m_checker->timeoutMs();
    StatusOverlay *overlay = m_panes.overlay;
    overlay->showWork(QString(),
                      QString::fromUtf8(AddressReader::maskedPassword(m_panes.address->address())));
    // The number of addresses is known, so the bar that shows a position replaces the busy bar.
    overlay->busyBar()->hide();
    overlay->progressBar()->show();
    m_checker->start(addresses);
    // Comes after the checker's start, because the buttons depend on isRunning().
    updateEnabled();
}

void LinkCheckMode::showResult(const LinkResult &r) {
    const QString tip = toolTip(r);
    // Empty for an address that only the element records hold. Such a result sets no mark.
    const QList<QPair<TextPane *, int>> lines = m_lines.value(r.address);
    for (const auto &[pane, line] : lines)
        pane->setLineMark(line, m_kinds.value(pane).value(int(r.verdict), -1), tip);
    // Only a broken address on a list line counts, since nextBroken() walks list lines and would
    // find nothing otherwise. The flag is tested first, so the actions are updated once per check
    // and not at every broken result.
    if (!m_brokenLine && !lines.isEmpty() && LinkRules::isBroken(r.verdict)) {
        m_brokenLine = true;
        updateEnabled();
    }
}

void LinkCheckMode::showProgress(int done, int total) {
    m_panes.overlay->statusLabel()->setText(
        QStringLiteral("Checking links: %1 of %2").arg(done).arg(total));
    GradientProgressBar *bar = m_panes.overlay->progressBar();
    bar->setMaximum(total);
    bar->setPosition(done);
}

// Resets the display only; the checker is not touched. finished() calls it after a full run,
// stopCheck() after it has cancelled the checker.
void LinkCheckMode::stop() {
    m_panes.overlay->progressBar()->hide();
    m_panes.overlay->hide();
    updateEnabled();
}

void LinkCheckMode::finished() {
    stop();
    const SummaryParts parts = LinkSummary::parts(m_checker->results());
    for (SummaryLine *summary : std::as_const(m_summaries)) {
        summary->setParts(parts);
        summary->show();
    }
    showVerdicts();
}

// An empty text hides the summary lines, which is how start() and loadStarted() clear them.
void LinkCheckMode::setSummary(const QString &text) {
    for (SummaryLine *summary : std::as_const(m_summaries)) {
        summary->setText(text);
        summary->setVisible(!text.isEmpty());
    }
}

void LinkCheckMode::showVerdicts() {
    const QList<AddressUse> all = uses();
    const QList<LinkFindings::List> lists{
        {"hyperlinks", QStringLiteral("Hyperlinks"), m_panes.hyperlinks->pane()->listLines()},
        {"images", QStringLiteral("Images"), m_panes.images->pane()->listLines()},
        {"linked-files", QStringLiteral("Linked files"), m_panes.linkedFiles->pane()->listLines()}};
    // The boxes share the rows' one copy.
    qsizetype total = 0;
    // Works from whatever results the checker holds, so after a cancelled check the boxes show the
    // part that was done.
    const QList<FindingRow> rows = LinkFindings::rows(lists, all, m_checker->results(), &total);
    for (FindingsBox *verdicts : std::as_const(m_verdicts))
        verdicts->setRows(rows, total);
}

// Looks the line's address up in the results. `checked` tells an address without a result from one
// whose verdict is NotChecked, as both return the same value; it must not be null.
LinkVerdict LinkCheckMode::verdictOf(TextPane *pane, int line, bool *checked) const {
    const auto &results = m_checker->results();
    const auto found = results.constFind(pane->listLines().value(line));
    *checked = found != results.cend();
    return *checked ? found->verdict : LinkVerdict::NotChecked;
}

// Searches from the cursor's line and wraps round at either end. The last step comes back to the
// starting line, so a single broken line is found even when the cursor is on it. False means an
// empty list or no broken line.
bool LinkCheckMode::nextBroken(TextPane *pane, bool backwards) {
    const int count = int(pane->listLines().size());
    if (count == 0)
        return false;
    int line = 0, index = 0;
    pane->getCursorPosition(&line, &index);
    for (int step = 1; step <= count; ++step) {
        const int candidate = ((backwards ? line - step : line + step) % count + count) % count;
        bool checked = false;
        if (LinkRules::isBroken(verdictOf(pane, candidate, &checked)) && checked) {
            pane->selectLine(candidate);
            return true;
        }
    }
    return false;
}

void LinkCheckMode::stopCheck() {
    if (!isRunning())
        return;
    // Read before cancel(), so that the summary tells how far the check had come.
    const int done = m_checker->done();
    const int total = m_checker->total();
    m_checker->cancel();
    stop();
    setSummary(LinkSummary::cancelled(done, total));
    showVerdicts();
}

void LinkCheckMode::cancel() {
    // Lifts the block set by loadStarted() as well, so the check becomes available after a
    // cancelled load without waiting for loadEnded().
    m_loading = false;
    stopCheck();
    updateEnabled();
}

void LinkCheckMode::loadStarted() {
    // Has to come first: stopping a running check writes a summary and rows for the old page,
    // which the lines below then clear.
    stopCheck();
    setSummary(QString());
    for (FindingsBox *verdicts : std::as_const(m_verdicts))
        verdicts->clear();
    m_hasReport = false;
    m_brokenLine = false;
    // Holds start() off and keeps the check button disabled until the load ends or is cancelled.
    m_loading = true;
    updateEnabled();
}

void LinkCheckMode::loadEnded(const QByteArray &page, const ElementRecords &records) {
    m_page = page;
    // Moves the old page's records out before the new ones are assigned, so m_records is not read
    // in its moved-from state.
    releaseAside(std::move(m_records));
    m_records = records;
    m_loading = false;
    updateEnabled();
}

bool LinkCheckMode::isRunning() const {
    return m_checker->isRunning();
}

// Uses the page, start time and limit stored earlier, but the present uses and results.
QByteArray LinkCheckMode::report() const {
    return LinkReport::tsv(LinkReport::Check{m_page, m_started, m_timeLimitMs}, uses(),
                           m_checker->results());
}

void LinkCheckMode::updateEnabled() {
    const QList<TextPane *> panes = m_panes.panes();
    const bool lines = std::any_of(panes.cbegin(), panes.cend(),
                                   [](const TextPane *pane) { return pane->holdsText(); });
    // A check needs text in at least one list, no load under way and no check running.
    const bool enabled = lines && !m_loading && !isRunning();
    m_checkButton->setEnabled(enabled);
    if (m_panes.checkAction)
        m_panes.checkAction->setEnabled(enabled);
    // These two actions depend on m_brokenLine alone, so they work while a check is still running,
    // from the first broken line on. Either may be null.
    for (QAction *move : {m_panes.nextBrokenAction, m_panes.previousBrokenAction}) {
        if (move)
            move->setEnabled(m_brokenLine);
    }
}

// Proposes a file name from the page's host before each use: host "shop" gives
// "shop-link-check.tsv", and a page address without a host gives just "link-check.tsv". The
// reference is to the member, so the caller works on the settings kept here.
FileDialogSettings &LinkCheckMode::reportDialog() {
    const QString host = QUrl(QString::fromUtf8(m_page)).host();
    m_reportDialog.propose((host.isEmpty() ? QString() : host + QLatin1Char('-')) +
                           QStringLiteral("link-check.tsv"));
    return m_reportDialog;
}
