#include "browser/hiddenpageview.h"

HiddenPageView::HiddenPageView(QWebEnginePage *page, QWidget *host)
    : QWebEngineView(host), m_host(host) {
    // Hidden explicitly: a child is otherwise shown with its parent.
    hide();
    setPage(page);
    fitHost();
}

void HiddenPageView::fitHost() {
    const QSize size = m_host && !m_host->size().isEmpty() ? m_host->size() : fallbackSize;
    if (this->size() != size)
        resize(size);
}
