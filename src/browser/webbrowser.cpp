#include "browser/webbrowser.h"

#include "browser/browserpage.h"
#include "browser/pagepreview.h"
#include "browser/pagescripts.h"
#include "browser/scriptresultreader.h"

#include <QLabel>
#include <QLayout>
#include <QStackedLayout>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

WebBrowser::WebBrowser(QWidget *container, QObject *parent)
    : QObject(parent), m_container(container) {}

WebBrowser::~WebBrowser() = default;

void WebBrowser::ensureEngine() {
    if (m_page)
        return;
    BrowserPage::Options options;
    options.watchScripts = true;
    m_page = new BrowserPage(options, this);
    m_page->setDialogHost(m_dialogHost);
    if (m_container) {
        // The container's rectangle, also while the preview is not shown (and so paints nothing).
        m_page->setViewport(m_container->size());
        m_view = new PagePreview(m_container.data());
        m_view->setObjectName(QStringLiteral("WebBrowser1"));
        m_view->setPage(m_page);
        if (QLayout *layout = m_container->layout()) {
            layout->addWidget(m_view);
            if (auto *stack = qobject_cast<QStackedLayout *>(layout))
                stack->setCurrentWidget(m_view);
        }
        m_view->show();
        connect(m_view, &PagePreview::linkHovered, this, &WebBrowser::LinkHovered);
        // Where browsers show it: the hovered link's address at the preview's lower left.
        auto *linkStatus = new QLabel(m_view);
        linkStatus->setObjectName(QStringLiteral("linkStatus"));
        linkStatus->setFrameShape(QFrame::StyledPanel);
        linkStatus->setAutoFillBackground(true);
        linkStatus->hide();
        connect(m_view, &PagePreview::linkHovered, linkStatus, [linkStatus](const QString &url) {
            QWidget *view = linkStatus->parentWidget();
            if (url.isEmpty() || !view) {
                linkStatus->hide();
                return;
            }
            const int width = std::max(view->width() / 2, 200);
            linkStatus->setText(
                linkStatus->fontMetrics().elidedText(url, Qt::ElideMiddle, width - 8));
            linkStatus->adjustSize();
            linkStatus->move(0, view->height() - linkStatus->height());
            linkStatus->show();
            linkStatus->raise();
        });
    } else {
        m_page->setViewport(QSize(1024, 768));
    }
    connect(m_page, &BrowserPage::loadStarted, this, [this] {
        m_loadEndedWithRenderer = false;
        m_certificateFault.clear();
        m_certificateDescription.clear();
        // A new load that replaces a running one ends that one's download first, so begin and
        // complete stay in pairs.
        endDownload();
        m_downloading = true;
        Q_EMIT DownloadBegin();
    });
    connect(m_page, &BrowserPage::loadFinished, this,
            [this](const BrowserPage::LoadResult &result) { onLoadFinished(result); });
    connect(m_page, &BrowserPage::loadProgress, this, [this](int progress) {
        if (m_downloading)
            Q_EMIT ProgressChange(progress, 100);
    });
    connect(m_page, &BrowserPage::dialogDismissed, this, &WebBrowser::DialogDismissed);
    const auto ended = [this](const QString &reason) {
        m_loadEndedWithRenderer = m_downloading;
        endDownload();
        blankPreview();
        Q_EMIT RendererEnded(reason);
    };
    connect(m_page, &BrowserPage::rendererEnded, this, ended);
    // No engine to load the page with (none installed, or it would not start): said as the
    // renderer's end is, once, and the next Go! tries again.
    connect(m_page, &BrowserPage::engineFailed, this, ended);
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

void WebBrowser::Navigate(const QString &url) {
    ensureEngine();
    // The address goes in as typed; it is read as a user would type it into a browser (an
    // address without a scheme, a local path, blanks around it).
    m_page->load(QUrl::fromUserInput(url));
}

void WebBrowser::Stop() {
    if (m_page)
        m_page->stop();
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

void WebBrowser::onLoadFinished(const BrowserPage::LoadResult &result) {
    const QString url = result.url.toString(QUrl::FullyEncoded);
    endDownload();
    switch (result.status) {
    case BrowserPage::LoadResult::Status::Stopped:
        return;
    case BrowserPage::LoadResult::Status::Failed:
        if (std::exchange(m_loadEndedWithRenderer, false))
            return;
        blankPreview();
        if (result.certificateFault)
            m_certificateFault = m_certificateDescription.isEmpty()
                                     ? result.errorText
                                     : m_certificateDescription + QStringLiteral(" (") +
                                           result.errorText + QLatin1Char(')');
        {
            bool cancel = false;
            Q_EMIT NavigateError(url, result.errorCode, &cancel);
        }
        return;
    case BrowserPage::LoadResult::Status::Succeeded:
        break;
    }
    if (result.httpStatus >= 400) {
        blankPreview();
        bool cancel = false;
        Q_EMIT NavigateError(url, result.httpStatus, &cancel);
        return;
    }
    if (m_view && m_container)
        m_view->show();
    Q_EMIT DocumentComplete(url);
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
    const QString script = PageScripts::revealAddress(address);
    m_page->runJavaScript(script, context, [done = std::move(done)](const QJsonValue &result) {
        if (done)
            done(result.toBool());
    });
}
