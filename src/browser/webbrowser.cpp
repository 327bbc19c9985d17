#include "browser/webbrowser.h"

#include "browser/browserpage.h"
#include "browser/scriptresultreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QStackedLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// net::ERR_ABORTED: the load was stopped or replaced by another one; not an error of the page.
constexpr int abortedError = -3;

} // namespace

WebBrowser::WebBrowser(QWidget *container, QObject *parent)
    : QObject(parent), m_container(container) {}

WebBrowser::~WebBrowser() {
    // A view without a container is ours to delete; inside a container its parent deletes it.
    if (m_view && !m_view->parent())
        delete m_view;
}

void WebBrowser::ensureEngine() {
    if (m_view)
        return;
    m_view = new QWebEngineView(m_container.data());
    m_page = new BrowserPage(QWebEngineProfile::defaultProfile(), m_view);
    m_page->setDialogHost(m_dialogHost);
    m_view->setPage(m_page);
    if (m_container) {
        if (QLayout *layout = m_container->layout()) {
            layout->addWidget(m_view);
            if (auto *stack = qobject_cast<QStackedLayout *>(layout))
                stack->setCurrentWidget(m_view);
        }
        m_view->show();
    }
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) { onLoadingChanged(info); });
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (m_downloading)
            Q_EMIT ProgressChange(progress, 100);
    });
    connect(m_page, &BrowserPage::dialogDismissed, this, &WebBrowser::DialogDismissed);
    connect(m_page, &BrowserPage::rendererEnded, this, [this](const QString &reason) {
        m_loadEndedWithRenderer = m_downloading;
        endDownload();
        blankPreview();
        Q_EMIT RendererEnded(reason);
    });
    // The engine refuses the certificate after this; the failed load that follows names only the
    // error's code, this gives the words for it.
    connect(m_page, &BrowserPage::certificateRefused, this,
            [this](const QString &description) { m_certificateDescription = description; });
    connect(m_page, &BrowserPage::newWindowRefused, this, [this] {
        bool cancel = false;
        Q_EMIT NewWindow2(&cancel);
    });
}

void WebBrowser::setPageDialogs(PageDialogHost *host) {
    m_dialogHost = host;
    if (m_page)
        m_page->setDialogHost(host);
}

QWebEnginePage *WebBrowser::page() const {
    return m_page;
}

void WebBrowser::Navigate(const QString &url) {
    ensureEngine();
    // The address goes in as typed; the engine reads it as a user would type it into a browser
    // (an address without a scheme, a local path, blanks around it).
    m_page->load(QUrl::fromUserInput(url));
}

void WebBrowser::Stop() {
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Stop);
}

QString WebBrowser::LocationURL() const {
    return m_page ? m_page->url().toString(QUrl::FullyEncoded) : QString();
}

void WebBrowser::blankPreview() {
    // The engine's error page (or the server's) stays behind the refusal box until the blank page
    // replaces it; the preview shows nothing meanwhile.
    if (m_view && m_container)
        m_view->hide();
}

void WebBrowser::endDownload() {
    if (!m_downloading)
        return;
    m_downloading = false;
    Q_EMIT DownloadComplete();
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo &info) {
    const QString url = info.url().toString(QUrl::FullyEncoded);
    // The engine's own error page for a failed load is no document of the page; the failure
    // itself is reported below.
    if (info.isErrorPage() && info.status() != QWebEngineLoadingInfo::LoadFailedStatus) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            endDownload();
        return;
    }
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loadEndedWithRenderer = false;
        m_certificateFault.clear();
        m_certificateDescription.clear();
        // A new load that replaces a running one ends that one's download first, so begin and
        // complete stay in pairs.
        endDownload();
        m_downloading = true;
        Q_EMIT DownloadBegin();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        endDownload();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        endDownload();
        if (info.errorCode() == abortedError || std::exchange(m_loadEndedWithRenderer, false))
            return;
        blankPreview();
        if (info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain)
            m_certificateFault = m_certificateDescription.isEmpty()
                                     ? info.errorString()
                                     : m_certificateDescription + QStringLiteral(" (") +
                                           info.errorString() + QLatin1Char(')');
        {
            bool cancel = false;
            Q_EMIT NavigateError(url, info.errorCode(), &cancel);
        }
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        endDownload();
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
            info.errorCode() >= 400) {
            blankPreview();
            bool cancel = false;
            Q_EMIT NavigateError(url, info.errorCode(), &cancel);
            return;
        }
        if (m_view && m_container)
            m_view->show();
        Q_EMIT DocumentComplete(url);
        return;
    }
}

void WebBrowser::readSnapshot(QObject *context,
                              std::function<void(const std::optional<PageSnapshot> &)> done) const {
    if (!m_page) {
        done(std::nullopt);
        return;
    }
    // The result of a large page runs to tens of megabytes: it comes over in pieces and is read
    // on a worker thread, so the window keeps answering.
    ScriptResultReader::read(
        m_page, PageSnapshot::script(), context,
        [context, done = std::move(done)](std::optional<QByteArray> json) {
            if (!json) {
                done(std::nullopt);
                return;
            }
            QtConcurrent::run([json = std::move(*json)] {
                return PageSnapshot::fromJson(json);
            }).then(context, [done](const std::optional<PageSnapshot> &snapshot) {
                done(snapshot);
            });
        });
}

void WebBrowser::revealAddress(const QString &address, QObject *context,
                               std::function<void(bool)> done) const {
    if (!m_page) {
        if (done)
            done(false);
        return;
    }
    // The address goes in as JSON, never as script text.
    const QString wanted =
        QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact));
    const QString script =
        QStringLiteral(
            "(function (wanted) {"
            "  var all = document.querySelectorAll('a[href], area[href], img[src],"
            "      input[type=image][src], link[href], script[src], iframe[src], frame[src],"
            "      embed[src], source[src]');"
            "  for (var i = 0; i < all.length; ++i) {"
            "    var el = all[i];"
            "    var attribute = el.getAttribute('href') !== null ? 'href' : 'src';"
            "    var resolved = typeof el[attribute] === 'string' ? el[attribute] : '';"
            "    if (resolved !== wanted && el.getAttribute(attribute) !== wanted) continue;"
            "    if (!el.getClientRects().length) continue;"
            "    el.scrollIntoView({block: 'center', inline: 'nearest'});"
            "    var range = document.createRange();"
            "    range.selectNode(el);"
            "    var selection = window.getSelection();"
            "    selection.removeAllRanges();"
            "    selection.addRange(range);"
            "    return true;"
            "  }"
            "  return false;"
            "})(%1[0])")
            .arg(wanted);
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [guard, guarded, done = std::move(done)](const QVariant &result) {
                              if (done && (!guarded || guard))
                                  done(result.toBool());
                          });
}
