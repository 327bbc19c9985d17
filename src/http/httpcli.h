#pragma once

#include "http/bodydecoder.h"
#include "http/hoptiming.h"
#include "http/httprules.h"
#include "http/requestoptions.h"
#include "http/responsereader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>

class QEventLoop;
class QSslSocket;
class QTcpSocket;
class QTimer;

// The HTTP/1.0 client of HTTP mode. All its events arrive on the thread that owns it: Get blocks
// in a nested event loop, so user input, Abort and even a new Get run inside it.
class THttpCli final : public QObject {
    Q_OBJECT
public:
    // Relocations followed within one request before it fails.
    static constexpr int maxRelocations = 20;

    explicit THttpCli(QObject *parent = nullptr);
    ~THttpCli() override;

    void setURL(const QByteArray &url) { m_url = url; }
    const QByteArray &URL() const { return m_url; }

    // How the next Get asks: profile, method, added lines, idle timeout, certificate authorities.
    // A request that receives no byte for the idle timeout, from its start or its last byte,
    // fails with Error 10060; 0, the default, waits for ever (the window's way out is Cancel).
    void setOptions(const RequestOptions &options);
    const RequestOptions &options() const { return m_options; }

    const QList<QByteArray> &ReceivedHeader() const { return m_receivedHeader; }
    const QByteArray &DocumentName() const { return m_documentName; }
    const QByteArray &Location() const { return m_location; }
    const QByteArray &DnsResult() const { return m_dnsResult; }
    const QByteArray &ContentType() const { return m_contentType; }
    // The current hop's announced content-length; -1 when none (or no plain number). Only a
    // hint: the document still ends where the connection does.
    qint64 ContentLength() const { return m_contentLength; }
    const QByteArray &ReasonPhrase() const { return m_reasonPhrase; }
    // The current hop's body: framing, decoding, trailer lines.
    const BodyDecoder &Decoding() const { return m_body; }
    int StatusCode() const { return m_statusCode; }
    bool busy() const { return m_state != State::Ready; }
    // The current hop's TLS summary ("TLSv1.3 <cipher>, certificate ..."); empty over plain http.
    QByteArray TlsSummary() const;
    // One record per request of the current (or last) fetch, relocations included.
    const QList<HopTiming> &Hops() const { return m_hops; }

    // Requests URL and returns when the request has ended; throws EHttpException when the status
    // code is then 400 or more. Without a host name it throws at once, with no event.
    void Get();
    // Ends a running request at once: OnDocEnd if document data had arrived (and the status is
    // under 400), then OnRequestDone with Error 3. No effect when idle.
    void Abort();

Q_SIGNALS:
    void OnCookie(const QByteArray &data, bool &accept);
    void OnHeaderData();
    void OnHeaderEnd();
    // The header did not end (the connection closed, or it passed its bound): ReceivedHeader
    // holds what arrived within the bound.
    void OnHeaderCut();
    void OnLocationChange();
    void OnDocData(const char *buffer, int len);
    // What the document's piece just passed to OnDocData decodes to (the same bytes when nothing
    // is decoded); may be empty.
    void OnDecodedData(const char *buffer, qsizetype len);
    // The body ended (by its framing or the close) and was decoded: Decoding() and Trailers()
    // tell how. Before OnDocEnd.
    void OnBodyDecoded();
    void OnDocEnd();
    void OnRequestDone(int rqType, quint16 error);
    // A request ended by one of the client's own bounds says why, just before OnRequestDone.
    void OnMessage(const QByteArray &text);
    // Hops()[index] was begun or passed a phase (not per byte); OnHopEnded when it is complete.
    void OnHopChanged(int index);
    void OnHopEnded(int index);

private:
    enum class State { Ready, LookingUp, Connecting, Receiving };

    void startLookup(const HttpRules::Target &target);
    void lookedUp(const QHostAddress &address);
    void connectTo(const QHostAddress &address);
    // The TLS socket's certificate authorities, name and reports, for the request of `serial`.
    void setUpTls(QSslSocket *tls, quint64 serial);
    void encrypted();
    void sendRequest();
    void tlsFailed(const QByteArray &reason);
    HopTiming &hop() { return m_hops.last(); }
    // The current hop was begun or passed a phase; a handler may end the request.
    void hopChanged() { Q_EMIT OnHopChanged(static_cast<int>(m_hops.size() - 1)); }
    qint64 hopTime() const { return m_hopClock.nsecsElapsed() / 1000; }
    // A new record for the hop to `target`, its clock started.
    void beginHop(const HttpRules::Target &target);
    void endHop(HopTiming::End end, int error);
    void readAvailable();
    bool handleRead(const char *data, qsizetype size, quint64 serial);
    void handleLine(const QByteArray &line);
    void followRelocation();
    // At a document's header end: the body's framing; false when that ended the request.
    bool startBody(quint64 serial);
    // Passes one piece of the document on; false when the request ended meanwhile.
    bool documentPiece(const char *data, qsizetype size, quint64 serial);
    // The body is complete or the connection ended: OnBodyDecoded when something was decoded;
    // false when that ended the request.
    bool bodyEnded(quint64 serial);
    void idleTimerFired();
    void remoteClosed();
    // Logs `message`, then fails unless a handler of the message moved on.
    void reportAndFail(const QByteArray &message, int error, const QByteArray &reason);
    void fail(int error, const QByteArray &reason);
    void finish(int error);
    void closeSocket();

    QByteArray m_url;
    QList<QByteArray> m_receivedHeader;
    QByteArray m_documentName;
    QByteArray m_location;
    QByteArray m_dnsResult;
    QByteArray m_contentType;
    qint64 m_contentLength = -1;
    QByteArray m_reasonPhrase;
    int m_statusCode = 0;

    State m_state = State::Ready;
    // Changes whenever a request ends or starts, so that callbacks of an older one do nothing.
    quint64 m_serial = 0;
    QEventLoop *m_loop = nullptr;
    int m_lookupId = -1;
    QTcpSocket *m_socket = nullptr;
    ResponseReader m_reader;
    HttpRules::Target m_target;
    HttpRules::Target m_next;
    bool m_relocationPending = false;
    bool m_nextValid = true;
    int m_relocations = 0;
    bool m_documentSeen = false;
    BodyDecoder m_body;
    QList<QByteArray> m_transferCodings;
    QList<QByteArray> m_contentCodings;
    // A status of 400 or more: the reply is read whole, but neither relocates nor ends as a
    // document.
    bool m_errorStatus = false;
    HttpRules::Target m_authTarget;
    QByteArray m_authorization;
    RequestOptions m_options;
    QList<QSslError> m_certificateFaults;
    bool m_handshaking = false;
    bool m_closeNotified = false;
    // A fatal TLS alert sent or received after the handshake; empty when none.
    QByteArray m_tlsFault;
    QList<HopTiming> m_hops;
    QElapsedTimer m_hopClock;
    QTimer *m_idleTimer;
    QElapsedTimer m_sinceLastByte;
    char m_buffer[ResponseReader::maxPiece];
};
