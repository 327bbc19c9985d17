#pragma once

#include "http/responsereader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpSocket;

// One HEAD or GET of the link check over HTTP/1.1, in the thread that owns it and without
// blocking: the socket looks the name up, connects (https: TLS with the system's certificate
// authorities, the host name checked), sends the request without cookies or credentials and
// reads only the header, through ResponseReader and so within its bounds. It never reads a body:
// the connection is dropped once the header has ended. abort() and destruction drop the socket at
// once.
class LinkRequest final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Running,
        Answered,         // status(), reasonPhrase(), location()
        Failed,           // errorText()
        CertificateFault, // errorText(): the faults' texts
        HeaderTooLong,    // a header line or the whole header passed ResponseReader's bounds
    };

    explicit LinkRequest(QObject *parent = nullptr);
    ~LinkRequest() override;

    // `url` is http or https without user info. `reused`, when given, is a connection to the
    // same scheme, host and port that ended a HEAD answer with its header (takeConnection());
    // should it close before any byte of the answer, the request goes again on a new one.
    void start(const QUrl &url, bool get, QTcpSocket *reused = nullptr);
    // Drops the connection; emits nothing.
    void abort();

    Outcome outcome() const { return m_outcome; }
    int status() const { return m_status; }
    const QByteArray &reasonPhrase() const { return m_phrase; }
    const QByteArray &location() const { return m_location; }
    const QString &errorText() const { return m_errorText; }
    // After an answered HEAD over HTTP/1.1 that did not say "Connection: close" and sent nothing
    // past its header: the open connection, now the caller's; otherwise null.
    QTcpSocket *takeConnection();

Q_SIGNALS:
    // The outcome is known; the connection is already dropped.
    void done();

private:
    void readAvailable();
    // False once the request has ended.
    bool feed(const char *data, qsizetype size);
    bool headerLine(const QByteArray &line);
    void remoteClosed();
    void socketFailed();
    void end(Outcome outcome, const QString &errorText = QString());
    void dropSocket();
    void send();

    QTcpSocket *m_socket = nullptr;
    QTcpSocket *m_kept = nullptr;
    QUrl m_url;
    bool m_get = false;
    QByteArray m_block;
    bool m_reused = false;
    bool m_byteSeen = false;
    bool m_closeAsked = false;
    bool m_http11 = false;
    ResponseReader m_reader;
    QString m_host;
    Outcome m_outcome = Outcome::Running;
    bool m_tls = false;
    bool m_statusSeen = false;
    int m_status = 0;
    QByteArray m_phrase;
    QByteArray m_location;
    QString m_errorText;
    QString m_certificateFaults;
};
