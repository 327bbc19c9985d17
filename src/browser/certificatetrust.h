#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// Which certificate faults the engine reports may still be accepted, so that browser mode trusts
// what HTTP mode and the link check trust: the engine reads its own store (NSS's), they read the
// system's. Only an authority fault qualifies, and only when the chain the server presented
// verifies for the host against the authorities here (Qt's certificate API, the system's store
// by default); every other fault stays refused.
class CertificateTrust final {
public:
    CertificateTrust();
    explicit CertificateTrust(const QList<QSslCertificate> &authorities);

    const QList<QSslCertificate> &authorities() const { return m_authorities; }

    // Whether the chain (the server's certificate first) verifies for the host.
    bool verifies(const QList<QSslCertificate> &chain, const QString &host) const;

private:
    QList<QSslCertificate> m_authorities;
};
