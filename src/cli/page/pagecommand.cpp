#include "pagecommand.h"

#include "browser/addressuses.h"
#include "browser/axerun.h"
#include "browser/browserpage.h"
#include "browser/nodecreators.h"
#include "browser/pagemarks.h"
#include "browser/pagereport.h"
#include "browser/pagescripts.h"
#include "browser/scriptresultreader.h"
#include "browser/servedpagereader.h"
#include "browser/webbrowser.h"
#include "engine/engine.h"
#include "http/linkchecker.h"
#include "http/linkreport.h"
#include "http/linkrules.h"
#include "text/durationtext.h"
#include "text/filewriter.h"
#include "text/scriptchanges.h"
#include "text/textlines.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// A page that asks in a loop would fill standard error until the time bound; after this many
// lines the rest are dismissed silently.
constexpr int maxDismissedLines = 20;
constexpr int maxDismissedText = 80;

} // namespace

PageCommand::PageCommand(const QString &address, const QString &outFolder, int timeoutMs,
                         QObject *parent)
    : QObject(parent), m_address(address), m_outFolder(outFolder), m_timeoutMs(timeoutMs),
      m_container(new QWidget), m_browser(new WebBrowser(m_container, this)),
      m_served(new ServedPageReader(this)), m_axe(new AxeRun(this)) {
    // The browser fills the container, whose rectangle the hidden pages take as well.
    (new QStackedLayout(m_container))->setContentsMargins(0, 0, 0, 0);
    m_container->resize(1024, 768);
    m_served->setHost(m_container);
    connect(m_browser, &WebBrowser::DocumentComplete, this, [this] { documentComplete(); });
    connect(m_browser, &WebBrowser::NavigateError, this,
            [this](const QString &url, int code, bool *cancel) {
                *cancel = true;
                fail(QStringLiteral("cannot open %1 (error %2)").arg(url).arg(code));
            });
    connect(m_browser, &WebBrowser::RendererEnded, this,
            [this](const QString &reason) { fail(reason); });
    connect(m_browser, &WebBrowser::DialogDismissed, this,
            [this](const QString &kind, const QString &text) { dialogDismissed(kind, text); });
    connect(
        m_served, &ServedPageReader::read, this, [this](const PageSnapshot &snapshot, bool same) {
            // The body comes from the same document, before the read counts as ended.
            m_served->readBody(this, [this, snapshot, same](const std::optional<QByteArray> &body) {
                if (m_servedDone)
                    return;
                m_servedBody = body;
                servedEnded(snapshot, same, QString());
            });
        });
    connect(m_served, &ServedPageReader::failed, this,
            [this](const QString &reason) { servedEnded(std::nullopt, true, reason); });
    connect(m_axe, &AxeRun::finished, this, [this](const AltTriage::AxeResult &result) {
        m_axeResult = result;
        finishIfReady();
    });
}

PageCommand::~PageCommand() {
    // The pages go before the profile they were made on, which lives until the application ends.
    delete m_served;
    delete m_browser;
    delete m_container;
}

void PageCommand::start() {
    // The timer runs in this process; the page's scripts run in the engine's, so a script that
    // never returns cannot hold it up. It bounds the page's load, counted once the engine answers:
    // starting the engine is no part of the page (an engine that cannot start is reported by the
    // page's load, and an engine's start has a bound of its own).
    if (m_timeoutMs > 0)
        Engine::instance()->whenReady(this, [this](const QString &error) {
            if (error.isEmpty())
                armTimeout();
        });
    // The container stays hidden: nobody sees this page, so the engine paints no frames of it
    // (a preview's screencast of a long page under construction cost more than its load). The
    // page keeps the container's size all the same.
    m_browser->Navigate(m_address);
    // The read with scripts off waits for nothing the browser yields.
    m_served->start(m_address);
}

void PageCommand::armTimeout() {
    QTimer::singleShot(m_timeoutMs, this, [this] {
        // The bound is the page's; the link check bounds each of its requests itself.
        if (m_checker)
            return;
        // The page itself is in: the report goes without the scripts-off marks.
        if (m_served->isRunning() && m_lists) {
            m_served->stop();
            m_servedForLocation = true;
            servedEnded(std::nullopt, true, QStringLiteral("it did not finish in time"));
            if (m_done)
                return;
        }
        fail(QStringLiteral("the page did not finish loading within ") +
             QString::fromLatin1(DurationText::seconds(m_timeoutMs)));
    });
}

void PageCommand::documentComplete() {
    // Later documents (a page that loads another one by itself) do not replace the first.
    if (!m_location.isEmpty() || m_done)
        return;
    m_location = m_browser->LocationURL();
    m_browser->readSnapshot(this, [this](const std::optional<PageSnapshot> &snapshot) {
        if (!snapshot) {
            fail(QStringLiteral("the document could not be read"));
            return;
        }
        m_lists = PageLists::build(*snapshot);
        m_snapshot = *snapshot;
        // axe reads the same document in the same isolated world, right after the snapshot.
        if (BrowserPage *page = m_browser->page())
            m_axe->start(page, m_snapshot.records);
        else
            m_axeResult = AltTriage::AxeResult{false, QStringLiteral("no page"), {}};
        finishIfReady();
    });
    // The body as the engine writes it out, of the same document, in pieces as the window's.
    ScriptResultReader::read(m_browser->page(), PageScripts::bodyMarkup(), this,
                             [this](std::optional<QByteArray> body) { bodyRead(std::move(body)); });
}

void PageCommand::bodyRead(std::optional<QByteArray> body) {
    if (m_done)
        return;
    m_bodyRead = true;
    m_body = std::move(body);
    finishIfReady();
}

void PageCommand::dialogDismissed(const QString &kind, const QString &text) {
    if (m_done)
        return;
    ++m_dismissed;
    if (m_dismissed <= maxDismissedLines)
        std::fprintf(stderr, "vantorel-cli page: %s\n",
                     dismissedLine(kind, text).toLocal8Bit().constData());
    else if (m_dismissed == maxDismissedLines + 1)
        std::fputs("vantorel-cli page: further dialogs are dismissed without a line\n", stderr);
}

QString PageCommand::dismissedLine(const QString &kind, const QString &text) {
    QString shown = text.section(QLatin1Char('\n'), 0, 0);
    if (shown.size() > maxDismissedText || shown.size() < text.size())
        shown = shown.left(maxDismissedText) + QStringLiteral("...");
    // The page's text must not drive the terminal.
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return QStringLiteral("dismissed the page's %1 \"%2\"").arg(kind, shown);
}

QList<QPair<QString, QByteArray>> PageCommand::files(const PageLists &lists,
                                                     const QByteArray &body) {
    return {
        {QStringLiteral("hyperlinks.txt"), TextLines::lineForm(lists.hyperlinks)},
        {QStringLiteral("email-links.txt"), TextLines::lineForm(lists.emailLinks)},
        {QStringLiteral("images.txt"), TextLines::lineForm(lists.images)},
        {QStringLiteral("meta.txt"), TextLines::lineForm(lists.metas)},
        {QStringLiteral("linked-files.txt"), TextLines::lineForm(lists.links)},
        {QStringLiteral("image-alts.txt"), TextLines::lineForm(lists.imageAlts())},
        {QStringLiteral("body.html"), body},
    };
}

void PageCommand::finishIfReady() {
    if (m_done || m_checker || m_location.isEmpty() || !m_bodyRead)
        return;
    if (!m_body) {
        fail(QStringLiteral("the document has no body"));
        return;
    }
    if (!m_lists || !m_axeResult || !servedMatches() || !creatorsNamed())
        return;
    if (!m_servedRead.snapshot)
        std::fprintf(stderr, "vantorel-cli page: no scripts-off marks: %s\n",
                     m_servedRead.failure.toLocal8Bit().constData());
    for (const auto &file : files(*m_lists, *m_body)) {
        if (!writeFile(file.first, file.second))
            return;
    }
    if (!writeFile(QStringLiteral("report.json"), report()) || !writeScriptChanges())
        return;
    if (m_checkLinks) {
        checkLinks();
        return;
    }
    m_done = true;
    Q_EMIT finished(Loaded);
}

bool PageCommand::writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = QDir(m_outFolder).filePath(name);
    QString error;
    if (!FileWriter::write(path, bytes, &error, FileWriter::Mode::Atomic)) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, error));
        return false;
    }
    return true;
}

bool PageCommand::writeScriptChanges() {
    const QString name = QStringLiteral("script-changes.diff");
    if (m_servedRead.snapshot && m_servedBody) {
        if (const std::optional<QByteArray> diff = ScriptChanges::unified(*m_servedBody, *m_body))
            return writeFile(name, *diff);
        std::fputs("vantorel-cli page: no script-changes.diff: the bodies could not be compared\n",
                   stderr);
    } else if (m_servedRead.snapshot) {
        std::fputs("vantorel-cli page: no script-changes.diff: the page read with scripts off "
                   "has no body\n",
                   stderr);
    }
    // A diff left from an earlier run would pass for this page's.
    QFile::remove(QDir(m_outFolder).filePath(name));
    return true;
}

void PageCommand::checkLinks() {
    // Every address the elements point at, not only the lists' lines.
    QList<AddressUse> uses = AddressUses::of(m_snapshot.records);
    AddressUses::addLines(uses, "hyperlinks", m_lists->hyperlinks);
    AddressUses::addLines(uses, "images", m_lists->images);
    AddressUses::addLines(uses, "linked-files", m_lists->links);
    m_checker = new LinkChecker(this);
    if (m_linkTimeoutMs > 0)
        m_checker->setTimeoutMs(m_linkTimeoutMs);
    m_checkStarted = QDateTime::currentDateTime();
    connect(m_checker, &LinkChecker::finished, this, [this, uses] {
        const LinkReport::Check check{m_location.toUtf8(), m_checkStarted, m_checker->timeoutMs()};
        if (!writeFile(QStringLiteral("link-check.tsv"),
                       LinkReport::tsv(check, uses, m_checker->results())) ||
            !writeFile(QStringLiteral("report.json"), report()))
            return;
        m_done = true;
        Q_EMIT finished(Loaded);
    });
    QList<QByteArray> addresses;
    for (const AddressUse &use : uses)
        addresses.append(use.address);
    m_checker->start(addresses);
}

void PageCommand::servedEnded(const std::optional<PageSnapshot> &snapshot, bool sameOnReload,
                              const QString &reason) {
    if (m_done || m_servedDone)
        return;
    m_servedDone = true;
    m_servedRead = PageMarks::ScriptsOffRead{snapshot, sameOnReload, reason};
    finishIfReady();
}

bool PageCommand::creatorsNamed() {
    if (m_creatorsNamed)
        return true;
    if (m_creators)
        return false;
    QList<int> made;
    if (PageMarks::scriptsOff(m_servedRead) == PageMarks::ScriptsOff::Read) {
        const PageMarks::RecordComparison c = PageMarks::compare(
            m_snapshot.records, m_servedRead.snapshot->records, &m_snapshot.provenance);
        made = PageMarks::madeRecords(c);
    }
    if (made.isEmpty() || !m_browser->page() || !m_snapshot.provenance.watched) {
        m_creatorsNamed = true;
        return true;
    }
    m_creators = NodeCreators::read(
        m_browser->page(), made, this,
        [this, made](const QList<ScriptProvenance::Made> &creators, bool cut, qsizetype unasked) {
            ScriptProvenance::named(m_snapshot.provenance, made, creators, cut, unasked);
            m_creatorsNamed = true;
            finishIfReady();
        });
    return false;
}

bool PageCommand::servedMatches() {
    if (!m_servedDone)
        return false;
    if (m_servedForLocation || m_served->location() == m_location)
        return true;
    // Read once more, from the browser's address, whatever that read then reaches.
    m_servedForLocation = true;
    m_servedDone = false;
    m_servedRead = PageMarks::ScriptsOffRead{};
    m_servedBody.reset();
    m_served->start(m_location);
    return false;
}

QByteArray PageCommand::report() const {
    if (!m_checker)
        return QJsonDocument(PageReport::build(*m_lists, m_snapshot, m_servedRead, *m_axeResult))
            .toJson(QJsonDocument::Indented);
    PageReport::LinkVerdicts links;
    links.verdictOf = [this](const QByteArray &address) {
        const auto found = m_checker->results().constFind(address);
        return found == m_checker->results().cend() ? QStringLiteral("not checked")
                                                    : LinkRules::verdictName(found->verdict);
    };
    for (auto it = m_checker->results().cbegin(); it != m_checker->results().cend(); ++it) {
        QJsonObject result{
            {QStringLiteral("verdict"), LinkRules::verdictName(it->verdict)},
            {QStringLiteral("reason"), it->reason},
            {QStringLiteral("finalAddress"), PageMarks::shownValue(it->finalAddress)}};
        if (it->status > 0)
            result.insert(QStringLiteral("status"), it->status);
        if (it->elapsedMs >= 0)
            result.insert(QStringLiteral("timeMs"), it->elapsedMs);
        links.results.insert(PageMarks::shownValue(it.key()), result);
    }
    links.timeLimitMs = m_checker->timeoutMs();
    return QJsonDocument(
               PageReport::build(*m_lists, m_snapshot, m_servedRead, *m_axeResult, &links))
        .toJson(QJsonDocument::Indented);
}

void PageCommand::fail(const QString &message) {
    if (m_done)
        return;
    m_done = true;
    std::fprintf(stderr, "vantorel-cli page: %s\n", message.toLocal8Bit().constData());
    m_browser->Stop();
    m_served->stop();
    m_axe->stop();
    Q_EMIT finished(Failed);
}
