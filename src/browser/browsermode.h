#pragma once

#include "browser/pagelists.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <optional>

class HtmlEditControl;
class TForm1;
class TextPane;
class WebBrowser;

// Browser mode of the main window: navigation, body capture, element extraction, list selection.
class BrowserMode final : public QObject {
    Q_OBJECT
public:
    explicit BrowserMode(TForm1 *form);

    // Navigation start.
    void fffClick();
    // Browser cancel: skip the next body capture, stop the browser, new empty editing document.
    void SpeedButton2Click();

    // The HTML editing control's Busy.
    bool editControlBusy() const;
    // Stop on the embedded browser.
    void stopBrowser();
    // Releases the HTML editing control; nothing touches it afterwards and browser events that
    // still arrive do nothing.
    void releaseEditControl();

    WebBrowser *WebBrowser1() const { return m_browser; }
    // Null once released.
    HtmlEditControl *DHTMLEdit1() const { return m_edit; }

    // The hidden image table: row k describes line k of the image list.
    const QList<QPair<QByteArray, QByteArray>> &imageTable() const { return m_imageTable; }

    // The browser's events.
    void WebBrowser1DownloadBegin();
    void WebBrowser1DownloadComplete();
    void WebBrowser1ProgressChange(int progress, int progressMax);
    void WebBrowser1NewWindow2(bool *cancel);
    void WebBrowser1NavigateError(bool *cancel);
    void WebBrowser1DocumentComplete();
    void DHTMLEdit1DocumentComplete();

    // Element extraction from the browser's top-level document. The document is read
    // asynchronously; the lists change when the reading arrives, unless a navigation started
    // meanwhile.
    void JvTransparentButton3Click();
    // Fills the lists and the image table from one document's snapshot; nothing read empties the
    // hyperlink, e-mail link and image lists and fails.
    void applySnapshot(const std::optional<PageSnapshot> &snapshot);

    // Clicks on the lists, after the list's own mouse handling.
    void SynEdit5Click();
    void SynEdit8Click();
    void SynEdit11Click();
    void SynEdit12Click();
    void SynEdit13Click();

Q_SIGNALS:
    // The lists and the image table have been refilled from a document.
    void extractionDone();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchClicks(TextPane *list, void (BrowserMode::*handler)());
    QByteArray typedAddress() const;

    TForm1 *m_form;
    WebBrowser *m_browser;
    HtmlEditControl *m_edit;
    bool m_released = false;
    // Counts navigation starts; a document reading that arrives after a newer start is dropped.
    quint64 m_navigation = 0;
    QList<QPair<QByteArray, QByteArray>> m_imageTable;
    QList<QPair<QObject *, void (BrowserMode::*)()>> m_clickTargets;
};
