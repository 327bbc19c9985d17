#include "browser/servedpagereader.h"

#include "browser/browserpage.h"
#include "browser/pagescripts.h"
#include "browser/scriptresultreader.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// The size a page gets when there is no host to follow.
constexpr QSize fallbackSize{1024, 768};

} // namespace

ServedPageReader::ServedPageReader(QObject *parent) : QObject(parent) {}

ServedPageReader::~ServedPageReader() = default;

void ServedPageReader::ensurePage() {
    if (m_page)
        return;
    BrowserPage::Options options;
    options.scripts = false;
    // The read needs the elements and their attributes only: no pictures, and no layout.
    options.images = false;
    options.ownContext = true;
    // Laying out a long document takes more time than parsing it.
    options.isolatedScriptAtCreation = PageScripts::noLayout();
    // No dialog host: a page without scripts asks for no boxes, and none would be shown.
    m_page = new BrowserPage(options, this);
    m_page->reportDocumentReady();
    connect(m_page, &BrowserPage::documentReady, this, [this] {
        if (m_running && !m_readStarted && !m_awaitingStart && !m_nextLoad.isValid())
            readDocument();
    });
    // A load under way reports no end after this; the next load starts a new renderer.
    const auto ended = [this](const QString &reason) {
        m_loading = false;
        m_awaitingStart = false;
        if (m_nextLoad.isValid()) {
            load(std::exchange(m_nextLoad, QUrl()));
            return;
        }
        if (m_running) {
            m_location = m_page->url().toString(QUrl::FullyEncoded);
            fail(reason);
        }
    };
    connect(m_page, &BrowserPage::rendererEnded, this, ended);
    connect(m_page, &BrowserPage::engineFailed, this, ended);
    connect(m_page, &BrowserPage::loadStarted, this, [this] {
        m_loading = true;
        m_awaitingStart = false;
    });
    connect(m_page, &BrowserPage::loadFinished, this,
            [this](const BrowserPage::LoadResult &result) {
                m_loading = false;
                if (m_nextLoad.isValid()) {
                    load(std::exchange(m_nextLoad, QUrl()));
                    return;
                }
                if (result.status == BrowserPage::LoadResult::Status::Succeeded)
                    loaded(true, 0, QString());
                else if (result.status == BrowserPage::LoadResult::Status::Failed)
                    loaded(false, result.errorCode, result.errorText);
            });
}

void ServedPageReader::start(const QString &url) {
    ensurePage();
    ++m_generation;
    if (m_snapshotRead)
        m_snapshotRead->stop();
    m_running = true;
    m_readStarted = false;
    m_body.reset();
    m_location.clear();
    m_page->setViewport(m_host && !m_host->size().isEmpty() ? m_host->size() : fallbackSize);
    load(QUrl::fromUserInput(url));
}

void ServedPageReader::stop() {
    ++m_generation;
    m_nextLoad = QUrl();
    if (m_snapshotRead)
        m_snapshotRead->stop();
    if (!m_running)
        return;
    m_running = false;
    if (m_page)
        m_page->stop();
}

void ServedPageReader::load(const QUrl &url) {
    // A load asked for while a started one has not reported its end gets no start and no end of
    // its own, and the end still on its way would pass for its. Such a load waits for that end.
    // (A load stopped before it started reports nothing at all, so only a start counts.)
    if (m_loading) {
        m_nextLoad = url;
        m_page->stop();
        return;
    }
    m_nextLoad = QUrl();
    m_awaitingStart = true;
    m_page->load(url);
}

void ServedPageReader::loaded(bool ok, int errorCode, const QString &errorText) {
    // A document already read needs nothing of the rest of its load.
    if (!m_running || m_readStarted)
        return;
    if (!ok) {
        m_location = m_page->url().toString(QUrl::FullyEncoded);
        fail(QStringLiteral("%1 (error %2)").arg(errorText).arg(errorCode));
        return;
    }
    readDocument();
}

void ServedPageReader::readDocument() {
    m_readStarted = true;
    const quint64 generation = m_generation;
    // As in the browser: the result in pieces, read on a worker thread.
    m_snapshotRead = ScriptResultReader::read(
        m_page, PageSnapshot::script(PageSnapshot::Look::ScriptSigns), this,
        [this, generation](std::optional<QByteArray> json) {
            if (generation != m_generation || !m_running)
                return;
            QtConcurrent::run([json = std::move(json)]() -> std::optional<PageSnapshot> {
                return json ? PageSnapshot::fromJson(*json) : std::nullopt;
            }).then(this, [this, generation](const std::optional<PageSnapshot> &snapshot) {
                if (generation != m_generation || !m_running)
                    return;
                snapshotRead(snapshot);
            });
        });
}

void ServedPageReader::snapshotRead(const std::optional<PageSnapshot> &snapshot) {
    m_location = m_page->url().toString(QUrl::FullyEncoded);
    if (!snapshot) {
        fail(QStringLiteral("the document could not be read"));
        return;
    }
    // The rest of the load (pictures are off; what a <noscript> asks for) is not needed.
    m_page->stop();
    // The body of the same document, in pieces as the browser's; then the page has told all it
    // can and its renderer goes.
    const quint64 generation = m_generation;
    ScriptResultReader::read(
        m_page, PageScripts::bodyMarkup(), this,
        [this, generation, snapshot = *snapshot](std::optional<QByteArray> body) {
            if (generation != m_generation || !m_running)
                return;
            m_body = std::move(body);
            m_running = false;
            closePage();
            Q_EMIT read(snapshot, true);
        });
}

void ServedPageReader::closePage() {
    if (!m_page)
        return;
    // Its target and browser context close with it; nothing it still reports is of interest.
    m_page->disconnect(this);
    m_page->deleteLater();
    m_page = nullptr;
}

void ServedPageReader::fail(const QString &reason) {
    m_running = false;
    ++m_generation;
    Q_EMIT failed(reason);
}

void ServedPageReader::readBody(QObject *context,
                                std::function<void(const std::optional<QByteArray> &)> done) {
    const std::optional<QByteArray> body = m_running ? std::nullopt : m_body;
    QTimer::singleShot(0, context, [done, body] { done(body); });
}
