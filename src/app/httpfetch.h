#pragma once

#include "http/httplogtarget.h"

#include <QObject>

class AddressBox;
class HopTimeline;
class HttpLogWriter;
class StatusOverlay;
class THttpCli;
class TextPane;
class UrlHistory;

// What HTTP mode works on: the main window hands these over and keeps them alive.
struct HttpPanes final {
    AddressBox *address = nullptr;
    TextPane *rawDocument = nullptr;
    TextPane *log = nullptr;
    StatusOverlay *overlay = nullptr;
    UrlHistory *history = nullptr;
    // Optional: the requests' timeline.
    HopTimeline *timeline = nullptr;
};

// HTTP mode: the fetch start and the HTTP client's event handlers, which fill the raw document
// pane and the HTTP log.
class HttpFetch final : public QObject, private HttpLogTarget {
    Q_OBJECT
public:
    HttpFetch(const HttpPanes &panes, QObject *parent);

    THttpCli *client() const { return m_client; }

    // Fetch start: runs the client's blocking Get; throws when Get fails.
    void start();
    // HTTP cancel.
    void cancel();

private:
    void appendLogLine(const QByteArray &line) override;
    void scrollLogToEnd() override;
    void appendDocument(const char *data, qsizetype size) override;
    void hideOverlay() override;
    QByteArray addressText() const override;
    bool addToHistory(const QByteArray &address) override;

    HttpPanes m_panes;
    THttpCli *m_client;
    HttpLogWriter *m_writer;
};
