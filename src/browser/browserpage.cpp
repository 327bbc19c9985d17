#include "browser/browserpage.h"

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent) {}

QWebEnginePage *BrowserPage::createWindow(WebWindowType) {
    Q_EMIT newWindowRefused();
    return nullptr;
}

// The pages' console output is theirs, not the program's; the program writes no diagnostic log.
void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                           const QString &) {}
