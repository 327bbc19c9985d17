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

    // `url` is http or https without user info.
    void start(const QUrl &url, bool get);
    // Drops the connection; emits nothing.
    void abort();

    Outcome outcome() const { return m_outcome; }
    int status() const { return m_status; }
    const QByteArray &reasonPhrase() const { return m_phrase; }
    const QByteArray &location() const { return m_location; }
    const QString &errorText() const { return m_errorText; }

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

    QTcpSocket *m_socket = nullptr;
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
