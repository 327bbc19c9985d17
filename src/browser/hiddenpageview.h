#pragma once

#include <QPointer>
#include <QSize>
#include <QWebEngineView>

// The view of a page the user never sees (the editing page, the scripts-off read). A page with no
// view at all lays its document out in a 0x0 viewport: its scripts read a window of no size, and
// every line of a long text breaks after each word, which made such a load take about half as long
// again as the same page in the browser. This view is never shown, so the page still reports
// itself hidden, but it gives the page the rectangle of the browser it stands beside.
class HiddenPageView final : public QWebEngineView {
    Q_OBJECT
public:
    // The size a page gets when there is no host to follow.
    static constexpr QSize fallbackSize{1024, 768};

    // The view becomes a hidden child of host (the browser's area) and takes its size; without a
    // host it stands alone and its owner deletes it.
    HiddenPageView(QWebEnginePage *page, QWidget *host);

    // Takes the host's current size; called before each load, as the window may have been
    // resized since the last one.
    void fitHost();

private:
    QPointer<QWidget> m_host;
};
