#pragma once

#include "http/httplogtarget.h"

#include <QObject>

class HttpLogWriter;
class TForm1;
class THttpCli;

// HTTP mode of the main window: the fetch start and the HTTP client's event handlers, which fill
// the raw document pane and the HTTP log.
class HttpFetch final : public QObject, private HttpLogTarget {
    Q_OBJECT
public:
    explicit HttpFetch(TForm1 *form);

    THttpCli *HttpCli1() const { return m_client; }

    // Fetch start: runs the client's blocking Get; throws when Get fails.
    void BitBtn4Click();
    // HTTP cancel.
    void SpeedButton1Click();

private:
    void appendLogLine(const QByteArray &line) override;
    void scrollLogToEnd() override;
    void appendDocument(const char *data, qsizetype size) override;
    void hideOverlay() override;
    QByteArray addressText() const override;
    bool addToHistory(const QByteArray &address) override;

    TForm1 *m_form;
    THttpCli *m_client;
    HttpLogWriter *m_writer;
};
