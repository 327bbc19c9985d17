#include "browser/htmleditcontrol.h"

#include "browser/browserpage.h"
#include "browser/hiddenpageview.h"
#include "browser/scriptresultreader.h"

#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <stdexcept>

namespace {

// net::ERR_ABORTED: a load stopped or replaced by another one.
constexpr int abortedError = -3;

} // namespace

HtmlEditControl::HtmlEditControl(QObject *parent) : QObject(parent) {}

HtmlEditControl::~HtmlEditControl() {
    // The view goes before the page it shows.
    delete m_view;
}

void HtmlEditControl::ensurePage() {
    if (m_page)
        return;
    // A browser page without a dialog host: the hidden page shows no boxes and opens no windows.
    auto *page = new BrowserPage(QWebEngineProfile::defaultProfile(), this);
    m_page = page;
    m_page->setAudioMuted(true);
    m_view = new HiddenPageView(m_page, m_host);
    // Its load then reports no end: the body is known to be gone now.
    connect(page, &BrowserPage::rendererEnded, this, [this](const QString &reason) {
        if (!m_busy)
            return;
        stopBodyRead();
        m_busy = false;
        m_hasBody = false;
        m_body.clear();
        m_failure = QStringLiteral("the body could not be read: ") + reason;
        Q_EMIT DocumentComplete();
    });
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                // A load that was stopped or replaced by a newer one has nothing to read; a failed
                // one leaves whatever document the engine holds for it, which is read as any.
                if (!m_busy)
                    return;
                if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                    (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                     info.errorCode() != abortedError))
                    readBody(m_generation);
            });
}

void HtmlEditControl::LoadURL(const QString &url) {
    ensurePage();
    stopBodyRead();
    ++m_generation;
    m_busy = true;
    m_failure.clear();
    if (m_view)
        m_view->fitHost();
    m_page->load(QUrl::fromUserInput(url));
}

void HtmlEditControl::NewDocument() {
    stopBodyRead();
    ++m_generation;
    m_busy = false;
    m_hasBody = false;
    m_body.clear();
    m_failure.clear();
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Stop);
}

const QByteArray &HtmlEditControl::bodyOuterHtml() const {
    if (!m_hasBody)
        throw std::runtime_error(m_failure.isEmpty() ? std::string("the document has no body")
                                                     : m_failure.toStdString());
    return m_body;
}

void HtmlEditControl::readBody(quint64 generation) {
    stopBodyRead();
    m_bodyRead = ScriptResultReader::read(
        m_page,
        QStringLiteral("(function () { var b = document.body; return b ? b.outerHTML : null; })()"),
        this, [this, generation](std::optional<QByteArray> body) {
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
