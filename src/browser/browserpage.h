#pragma once

#include "browser/certificatetrust.h"
#include "browser/pagedialoghost.h"

#include <QWebEnginePage>

// Every engine page of the browser part: it never opens a window (every request for one, from
// window.open, a link with a target or a script's popup, is reported and refused; script windows
// are off so a page cannot make the engine work on them), keeps the page's console output to
// itself, and shows the page's alert, confirm and prompt boxes through a dialog host. Without a
// host the boxes are dismissed at once: an alert as read, a confirm as No, a prompt as cancelled.
class BrowserPage final : public QWebEnginePage {
    Q_OBJECT
public:
    explicit BrowserPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // The host must outlive the page or be replaced by another (or null) first.
    void setDialogHost(PageDialogHost *host) { m_dialogHost = host; }

    // From now on reports documentReady() when a top-level document's parser has finished
    // (DOMContentLoaded), scripts on or off; the engine's own error pages are not reported. A
    // script in the isolated world says so on the console, with a token the page cannot know.
    void reportDocumentReady();
    // A token for scripts of the isolated world to prefix their console lines with, "token:tag";
    // such lines are reported as isolatedMessage(tag), never as the page's.
    QString isolatedToken();

    // Words for the end of a page's renderer, as rendererEnded gives them.
    static QString rendererEndText(RenderProcessTerminationStatus status, int exitCode);

    // The title of a page's box: the page's address without its password, shortened to a bound.
    static QString dialogTitle(const QUrl &page);

    // The trust every engine page judges the engine's certificate faults by; the system's store
    // unless replaced (tests cannot change the system's store).
    static void setCertificateTrust(const CertificateTrust &trust);
    static const CertificateTrust &certificateTrust();

Q_SIGNALS:
    // The engine's certificate fault was refused; description is the engine's words for it.
    void certificateRefused(const QString &description);
    // A request for a new window; it has already been refused.
    void newWindowRefused();
    // A box was dismissed without being shown; kind is "alert", "confirm" or "prompt".
    void dialogDismissed(const QString &kind, const QString &text);
    // The current top-level document has been parsed; see reportDocumentReady().
    void documentReady();
    void isolatedMessage(const QString &tag);
    // The page's renderer ended (a crash, out of memory on a huge document, killed): its document
    // is gone and no script of it answers. The engine reports no end of a load under way.
    void rendererEnded(const QString &reason);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;

private:
    PageDialogHost::Answer showDialog(PageDialogHost::Kind kind, const QString &text,
                                      const QString &value);

    PageDialogHost *m_dialogHost = nullptr;
    // Boxes shown since the current top-level load started, and whether the user stopped them.
    int m_dialogsThisLoad = 0;
    bool m_dialogsStopped = false;
    QString m_token;
    bool m_reportsReady = false;
};
