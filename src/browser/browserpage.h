#pragma once

#include <QWebEnginePage>

// The embedded browser's page: it never opens a window. Every request for one (window.open, a
// link with a target, a script's popup) is reported and refused.
class BrowserPage final : public QWebEnginePage {
    Q_OBJECT
public:
    explicit BrowserPage(QWebEngineProfile *profile, QObject *parent = nullptr);

Q_SIGNALS:
    // A request for a new window; it has already been refused.
    void newWindowRefused();

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
};
