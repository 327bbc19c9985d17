#include "browser/certificatetrust.h"

#include <QSslConfiguration>
#include <QSslError>

CertificateTrust::CertificateTrust() : m_authorities(QSslConfiguration::systemCaCertificates()) {}

CertificateTrust::CertificateTrust(const QList<QSslCertificate> &authorities)
    : m_authorities(authorities) {}

bool CertificateTrust::verifies(const QList<QSslCertificate> &chain, const QString &host) const {
    if (chain.isEmpty() || host.isEmpty() || m_authorities.isEmpty())
        return false;
    // QSslCertificate::verify looks the authorities up in the default configuration; it gets
    // ours for the call (on this thread, which makes every connection of the program) and its
    // own back at once.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration withOurs = saved;
    withOurs.setCaCertificates(m_authorities);
    QSslConfiguration::setDefaultConfiguration(withOurs);
    const QList<QSslError> errors = QSslCertificate::verify(chain, host);
    QSslConfiguration::setDefaultConfiguration(saved);
    return errors.isEmpty();
}
