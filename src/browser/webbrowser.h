#pragma once

#include "browser/pagedialoghost.h"
#include "browser/pagesnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "browser/browserpage.h"
#include "browser/pagepreview.h"

class QWidget;

// The embedded web browser: a page of the system's Chromium, shown by a preview that streams what
// the engine paints. The preview and the page are created on the first navigation, inside the
// given container (the engine itself is started then, unless it runs already); before that, Stop
// and LocationURL work without them.
//
// Events of one load come in this order: DownloadBegin, ProgressChange..., DownloadComplete, then
// either NavigateError or DocumentComplete. A load that is stopped or replaced by another one
// reports neither. When the page's renderer ends, a load under way reports DownloadComplete and
// then RendererEnded in place of either; a snapshot being read ends without one.
class WebBrowser final : public QObject {
    Q_OBJECT
public:
    // The container gets the view as the current widget of its layout (a QStackedLayout or any
    // other); a null container keeps the view as a window of its own that is never shown.
    explicit WebBrowser(QWidget *container, QObject *parent = nullptr);
    ~WebBrowser() override;

    void Navigate(const QString &url);
    void Stop();
    // The current top-level address.
    QString LocationURL() const;

    // Where the page's alert, confirm and prompt boxes go; none dismisses them at once
    // (DialogDismissed reports each). The host must outlive the browser or be replaced first.
    void setPageDialogs(PageDialogHost *host);
    // The engine's reason when the last failed load failed on the server's certificate; empty
    // for any other outcome.
    QString certificateFault() const { return m_certificateFault; }

    bool hasEngine() const { return m_page != nullptr; }
    // The preview; null without a container, or before the first navigation.
    PagePreview *view() const { return m_view; }
    BrowserPage *page() const { return m_page; }

    // Reads the current top-level document in one script run, isolated from the page's scripts;
    // the result comes over in pieces and is read on a worker thread. The callback runs later on
    // this thread with nothing when no document could be read; it does not run when the context
    // is gone by then.
    void readSnapshot(QObject *context,
                      std::function<void(const std::optional<PageSnapshot> &)> done) const;

    // Scrolls the shown page's first visible element whose address (a link's target, an
    // image's or a linked file's source) is `address` into view and selects it, as a list line
    // points at it; isolated from the page's scripts. The callback, if any, gets whether one was
    // found, later on this thread, unless the context is gone.
    void revealAddress(const QString &address, QObject *context = nullptr,
                       std::function<void(bool)> done = {}) const;

Q_SIGNALS:
    void DownloadBegin();
    void DownloadComplete();
    void ProgressChange(int progress, int progressMax);
    // A new window was asked for; set cancel to keep it closed (it never opens in any case).
    void NewWindow2(bool *cancel);
    // The load failed: a name that does not resolve, a refused connection, an HTTP status of 400
    // or more. statusCode is the HTTP status or the engine's (negative) network error. The view
    // is hidden from then until a document completes, so the preview is blank meanwhile.
    void NavigateError(const QString &url, int statusCode, bool *cancel);
    // The top-level document can be read.
    void DocumentComplete(const QString &url);
    // A box the page asked for was dismissed without being shown; kind is "alert", "confirm" or
    // "prompt".
    void DialogDismissed(const QString &kind, const QString &text);
    // The page's renderer ended (see BrowserPage::rendererEnded); reason is in words. The view
    // is hidden until a document completes, as after NavigateError.
    void RendererEnded(const QString &reason);
    // The address of the link under the preview's pointer; empty when it left the link.
    void LinkHovered(const QString &url);

private:
    void ensureEngine();
    void onLoadFinished(const BrowserPage::LoadResult &result);
    void endDownload();
    void blankPreview();

    QPointer<QWidget> m_container;
    // The view lives in the container, which may go first.
    QPointer<PagePreview> m_view;
    QPointer<BrowserPage> m_page;
    PageDialogHost *m_dialogHost = nullptr;
    QString m_certificateFault;
    QString m_certificateDescription;
    bool m_downloading = false;
    // The renderer ended during the load under way, which RendererEnded has reported; the engine
    // may still fail that load afterwards, and that is no second error.
    bool m_loadEndedWithRenderer = false;
};
