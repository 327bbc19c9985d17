#include "browser/htmleditcontrol.h"

#include "browser/browserpage.h"
#include "browser/pagescripts.h"
#include "browser/scriptresultreader.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

namespace {

// The size a page gets when there is no host to follow.
constexpr QSize fallbackSize{1024, 768};
// How long a stopped load waits for a renderer's end to be reported, which says more.
constexpr int stoppedGraceMs = 1000;

} // namespace

HtmlEditControl::HtmlEditControl(QObject *parent) : QObject(parent) {}

HtmlEditControl::~HtmlEditControl() = default;

void HtmlEditControl::ensurePage() {
    if (m_page)
        return;
    // A browser page without a dialog host: the hidden page shows no boxes and opens no windows.
    m_page = new BrowserPage(this);
    connect(m_page, &BrowserPage::loadStarted, this, [this] {
        if (m_reading == m_page)
            m_awaitingStart = false;
    });
    connect(m_page, &BrowserPage::loadFinished, this,
            [this](const BrowserPage::LoadResult &result) {
                // The end of a load before ours (replaced by it) has nothing to read. A failed
                // one leaves whatever document the engine holds for it, which is read as any.
                if (!m_busy || m_reading != m_page || m_awaitingStart)
                    return;
                if (result.status != BrowserPage::LoadResult::Status::Stopped) {
                    readBody(m_page, m_generation);
                    return;
                }
                // Ours, stopped by something else than NewDocument (the engine, the page
                // itself): no body will come, and the wait must not hold Go! and Close. A
                // renderer's end stops the load too, and its report (a moment later) names why.
                const quint64 generation = m_generation;
                QTimer::singleShot(stoppedGraceMs, this, [this, generation] {
                    if (generation != m_generation || !m_busy)
                        return;
                    stopBodyRead();
                    m_busy = false;
                    m_hasBody = false;
                    m_body.clear();
                    m_failure = QStringLiteral("the body could not be read: its load was stopped");
                    Q_EMIT DocumentComplete();
                });
            });
}

void HtmlEditControl::LoadURL(const QString &url) {
    stopBodyRead();
    ++m_generation;
    m_busy = true;
    m_failure.clear();
    const QUrl address = QUrl::fromUserInput(url);
    if (m_source && !m_source->isLoading() && m_source->session() &&
        m_source->url().toString(QUrl::FullyEncoded) == address.toString(QUrl::FullyEncoded)) {
        watch(m_source);
        const quint64 generation = m_generation;
        // Later, as a load's end would come: the caller's own call returns first.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation && m_busy && m_reading)
                readBody(m_reading, generation);
        });
        return;
    }
    ensurePage();
    watch(m_page);
    m_awaitingStart = true;
    const QSize size = m_host && !m_host->size().isEmpty() ? m_host->size() : fallbackSize;
    m_page->setViewport(size);
    m_page->load(address);
}

void HtmlEditControl::watch(BrowserPage *page) {
    disconnect(m_readingEnded);
    disconnect(m_engineFailed);
    m_reading = page;
    // Its load then reports no end: the body is known to be gone now. So is a page the engine
    // could not make (no browser to run, or one that ended at start).
    const auto gone = [this](const QString &reason) {
        if (!m_busy)
            return;
        stopBodyRead();
        m_busy = false;
        m_hasBody = false;
        m_body.clear();
        m_failure = QStringLiteral("the body could not be read: ") + reason;
        Q_EMIT DocumentComplete();
    };
    m_readingEnded = connect(page, &BrowserPage::rendererEnded, this, gone);
    m_engineFailed = connect(page, &BrowserPage::engineFailed, this, gone);
}

void HtmlEditControl::NewDocument() {
    stopBodyRead();
    ++m_generation;
    m_busy = false;
    m_hasBody = false;
    m_body.clear();
    m_failure.clear();
    if (m_page && m_reading == m_page)
        m_page->stop();
}

const QByteArray &HtmlEditControl::bodyOuterHtml() const {
    if (!m_hasBody)
        throw std::runtime_error(m_failure.isEmpty() ? std::string("the document has no body")
                                                     : m_failure.toStdString());
    return m_body;
}

void HtmlEditControl::readBody(BrowserPage *page, quint64 generation) {
    stopBodyRead();
    m_bodyRead = ScriptResultReader::read(page, PageScripts::bodyMarkup(), this,
                                          [this, generation](std::optional<QByteArray> body) {
                                              if (generation != m_generation || !m_busy)
                                                  return;
                                              m_hasBody = body.has_value();
                                              m_body = body ? std::move(*body) : QByteArray();
                                              m_busy = false;
                                              Q_EMIT DocumentComplete();
                                          });
}

void HtmlEditControl::stopBodyRead() {
    if (m_bodyRead)
        m_bodyRead->stop();
    m_bodyRead.clear();
}
