#pragma once

#include "browser/pagelists.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <optional>

class AddressBox;
class DialogService;
class HtmlEditControl;
class PageDialogHost;
class QPlainTextEdit;
class QWidget;
class StatusOverlay;
class TextPane;
class UrlHistory;
class WebBrowser;
struct MainFlags;

// What browser mode works on: the main window hands these over and keeps them alive.
struct BrowserPanes final {
    AddressBox *address = nullptr;
    StatusOverlay *overlay = nullptr;
    // The embedded browser is created inside it on first use.
    QWidget *previewArea = nullptr;
    TextPane *parsedBody = nullptr;
    TextPane *hyperlinks = nullptr;
    TextPane *emailLinks = nullptr;
    TextPane *images = nullptr;
    TextPane *metas = nullptr;
    TextPane *linkedFiles = nullptr;
    QPlainTextEdit *altText = nullptr;
    UrlHistory *history = nullptr;
    MainFlags *flags = nullptr;
    DialogService *dialogs = nullptr;
    // The page's alert, confirm and prompt boxes; none dismisses them unseen.
    PageDialogHost *pageDialogs = nullptr;
    // Parent of the message boxes; repainted before a load starts.
    QWidget *window = nullptr;
};

// Browser mode: navigation, body capture, element extraction, list selection.
class BrowserMode final : public QObject {
    Q_OBJECT
public:
    BrowserMode(const BrowserPanes &panes, QObject *parent);

    // Navigation start.
    void navigate();
    // Browser cancel: skip the next body capture, stop the browser, new empty editing document.
    void cancel();

    // The HTML editing control's Busy.
    bool editControlBusy() const;
    // Stop on the embedded browser.
    void stopBrowser();
    // Releases the HTML editing control; nothing touches it afterwards and browser events that
    // still arrive do nothing.
    void releaseEditControl();

    WebBrowser *browser() const { return m_browser; }
    // The hidden HTML editing control; null once released.
    HtmlEditControl *editControl() const { return m_edit; }

    // The hidden image table: row k describes line k of the image list.
    const QList<QPair<QByteArray, QByteArray>> &imageTable() const { return m_imageTable; }
    // Per image line, whether its element has an alt attribute.
    const QList<bool> &imageHasAlt() const { return m_imageHasAlt; }
    // The document's element records, read with the lists: what the analyses work on.
    const PageSnapshot &snapshot() const { return m_snapshot; }

    // The browser's events.
    void downloadBegin();
    void downloadComplete();
    void progressChange(int progress, int progressMax);
    void newWindow(bool *cancel);
    void navigateError(bool *cancel);
    void documentComplete();
    void rendererEnded(const QString &reason);
    // The editing control's document complete: the body has been read.
    void bodyComplete();

    // Element extraction from the browser's top-level document. The document is read
    // asynchronously and the lists are built on a worker thread; the lists change when they
    // arrive, unless a navigation started meanwhile.
    void extractElements();
    // Fills the lists and the image table from one document's snapshot; nothing read empties the
    // hyperlink, e-mail link and image lists and fails.
    void applySnapshot(const std::optional<PageSnapshot> &snapshot);
    // The same from lists already built from the snapshot, which is kept for its element records.
    void applyLists(const std::optional<PageSnapshot> &snapshot,
                    const std::optional<PageLists> &lists);

    // Clicks on the lists, after the list's own mouse handling.
    void hyperlinkListClicked();
    void emailListClicked();
    void metaListClicked();
    void linkedFileListClicked();
    void imageListClicked();

Q_SIGNALS:
    // The lists and the image table have been refilled from a document.
    void extractionDone();
    // The parsed body pane has been filled with the editing control's body.
    void bodyCaptured(const QByteArray &body);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchClicks(TextPane *list, void (BrowserMode::*handler)());
    QByteArray typedAddress() const;

    BrowserPanes m_panes;
    WebBrowser *m_browser;
    HtmlEditControl *m_edit;
    bool m_released = false;
    // Counts navigation starts; a document reading that arrives after a newer start is dropped.
    quint64 m_navigation = 0;
    QList<QPair<QByteArray, QByteArray>> m_imageTable;
    QList<bool> m_imageHasAlt;
    PageSnapshot m_snapshot;
    QList<QPair<QObject *, void (BrowserMode::*)()>> m_clickTargets;
};
