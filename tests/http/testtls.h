#pragma once

#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

// The certificates of tests/data/tls: a test authority; "server" is localhost's issued by it,
// "selfsigned" localhost's issued by itself, "othername" another host's issued by it.

inline QString testTlsFile(const QString &name) {
    return QStringLiteral(VANTOREL_TEST_DATA "/tls/") + name;
}

inline QList<QSslCertificate> testCa() {
    return QSslCertificate::fromPath(testTlsFile(QStringLiteral("ca.pem")));
}

// A server configuration with the named certificate and its key.
inline QSslConfiguration serverTls(const QString &name) {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> certificate =
        QSslCertificate::fromPath(testTlsFile(name + QStringLiteral(".pem")));
    QFile keyFile(testTlsFile(name + QStringLiteral(".key")));
    if (certificate.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        qFatal("test certificate %s missing", qPrintable(name));
    c.setLocalCertificate(certificate.constFirst());
    c.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}
