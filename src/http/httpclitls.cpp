// THttpCli's TLS session: the socket's set-up, the handshake's end and the faults it reports.
#include "http/httpcli.h"

#include "http/tlserrors.h"
#include "text/controlescape.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

void THttpCli::setUpTls(QSslSocket *tls, quint64 serial) {
    if (!m_options.caCertificates.isEmpty()) {
        QSslConfiguration configuration = tls->sslConfiguration();
        configuration.setCaCertificates(m_options.caCertificates);
        tls->setSslConfiguration(configuration);
    }
    // The name the certificate must carry, also sent as SNI: the socket connects to the
    // address already looked up.
    tls->setPeerVerifyName(QString::fromUtf8(m_target.host));
    connect(tls, &QSslSocket::encrypted, this, [this, serial] {
        if (serial == m_serial)
            encrypted();
    });
    connect(tls, &QSslSocket::sslErrors, this, [this, serial, tls](const QList<QSslError> &faults) {
        if (serial != m_serial)
            return;
        m_certificateFaults = faults;
        TlsErrors::recordCertificate(hop(), tls->peerCertificate());
        for (const QSslError &e : faults)
            hop().certificateFaults.append(ControlEscape::escaped(e.errorString().toUtf8()));
        if (!m_options.insecure)
            return; // the handshake fails next: tlsFailed
        tls->ignoreSslErrors();
        Q_EMIT OnMessage(QByteArrayLiteral("Certificate fault ignored (insecure): ") +
                         TlsErrors::faultText(faults, m_target.host) +
                         TlsErrors::presentedText(hop()));
    });
    // Qt reports a record that does not decrypt, or a close without close_notify, in ways
    // that differ by version and timing; the alerts tell what happened.
    connect(
        tls, &QSslSocket::alertReceived, this,
        [this, serial](QSsl::AlertLevel level, QSsl::AlertType type, const QString &description) {
            if (serial != m_serial)
                return;
            if (type == QSsl::AlertType::CloseNotify)
                m_closeNotified = true;
            else if (level == QSsl::AlertLevel::Fatal && m_tlsFault.isEmpty())
                m_tlsFault = "fatal alert received: " + description.toUtf8();
        });
    connect(tls, &QSslSocket::alertSent, this,
            [this, serial](QSsl::AlertLevel level, QSsl::AlertType, const QString &description) {
                if (serial == m_serial && level == QSsl::AlertLevel::Fatal && m_tlsFault.isEmpty())
                    m_tlsFault = "fatal alert sent: " + description.toUtf8();
            });
}

void THttpCli::encrypted() {
    m_handshaking = false;
    auto *tls = static_cast<QSslSocket *>(m_socket);
    HopTiming &h = hop();
    h.tlsDone = hopTime();
    const QSslCipher cipher = tls->sessionCipher();
    h.tlsVersion = cipher.protocolString().toUtf8();
    h.tlsCipher = cipher.name().toUtf8();
    TlsErrors::recordCertificate(h, tls->peerCertificate());
    sendRequest();
}

void THttpCli::tlsFailed(const QByteArray &reason) {
    // During the handshake nothing of the request was sent: it is written only once it is done.
    if (!m_certificateFaults.isEmpty() && !m_options.insecure) {
        reportAndFail(QByteArrayLiteral("Certificate not accepted: ") +
                          TlsErrors::faultText(m_certificateFaults, m_target.host) +
                          TlsErrors::presentedText(hop()),
                      TlsErrors::fromCertificateFaults(m_certificateFaults),
                      QByteArrayLiteral("Certificate not accepted"));
        return;
    }
    const QByteArray what = m_handshaking ? QByteArrayLiteral("TLS handshake failed")
                                          : QByteArrayLiteral("TLS connection failed");
    if (!m_handshaking && !m_reader.inDocument() && !m_receivedHeader.isEmpty()) {
        // What arrived of the header before the fault is shown, as for a header cut off.
        const quint64 serial = m_serial;
        Q_EMIT OnHeaderCut();
        if (serial != m_serial)
            return;
    }
    reportAndFail(what + ": " + reason + " (host: " + m_target.host + ')', TlsErrors::ChannelError,
                  what);
}
