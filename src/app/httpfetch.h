#pragma once

#include "http/httplogtarget.h"
#include "http/requestoptions.h"

#include <QObject>

class AddressBox;
class HopTimeline;
class HttpLogWriter;
class QLabel;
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
    // Optional: the note under the raw document on its decoded view.
    QLabel *decodedNote = nullptr;
};

// HTTP mode: the fetch start and the HTTP client's event handlers, which fill the raw document
// pane and the HTTP log.
class HttpFetch final : public QObject, private HttpLogTarget {
    Q_OBJECT
public:
    HttpFetch(const HttpPanes &panes, QObject *parent);

    THttpCli *client() const { return m_client; }

    // How the next fetches ask.
    void setRequestOptions(const RequestOptions &options) { m_options = options; }
    const RequestOptions &requestOptions() const { return m_options; }

    // Fetch start: runs the client's blocking Get; throws when Get fails.
    void start();

    // The raw document pane shows the body decoded (chunked framing and content codings undone)
    // instead of its wire bytes; Save, Copy and the editors then take the decoded bytes. A body
    // with nothing decoded shows its wire bytes either way.
    void setShowDecoded(bool decoded);
    bool showsDecoded() const { return m_showDecoded; }
    // The note under the decoded view: why it shows the bytes as received, or where decoding
    // stopped; empty when the Decoded switch is off or the body decoded whole.
    QByteArray decodedNote() const;
    // HTTP cancel.
    void cancel();

private:
    void appendLogLine(const QByteArray &line) override;
    void scrollLogToEnd() override;
    void appendDocument(const char *data, qsizetype size) override;
    void appendDecoded(const char *data, qsizetype size) override;
    bool decodes() const;
    void showDecodedNote();
    void hideOverlay() override;
    QByteArray addressText() const override;
    bool addToHistory(const QByteArray &address) override;

    HttpPanes m_panes;
    THttpCli *m_client;
    HttpLogWriter *m_writer;
    RequestOptions m_options;
    // The options of the fetch the panes show; m_options may change before the next one.
    RequestOptions m_fetchOptions;
    bool m_showDecoded = false;
    // The form of the body the pane does not show (the wire bytes or the decoded ones), in the
    // pieces it arrived in: growing one array of tens of megabytes copied it again and again (a
    // single step held the window for a third of a second). The pane holds the other form, so the
    // body is held at most twice; the pieces are joined only when the switch is used.
    QList<QByteArray> m_unshown;
};
