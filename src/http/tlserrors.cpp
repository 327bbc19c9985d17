#include "http/tlserrors.h"

namespace TlsErrors {

int fromCertificateFault(QSslError::SslError error) {
    switch (error) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
    case QSslError::InvalidCaCertificate:
        return InvalidCa;
    case QSslError::CertificateNotYetValid:
    case QSslError::CertificateExpired:
    case QSslError::InvalidNotBeforeField:
    case QSslError::InvalidNotAfterField:
        return DateInvalid;
    case QSslError::HostNameMismatch:
        return NameInvalid;
    default:
        break;
    }
    return InvalidCertificate;
}

int fromCertificateFaults(const QList<QSslError> &errors) {
    return errors.isEmpty() ? ChannelError : fromCertificateFault(errors.constFirst().error());
}

} // namespace TlsErrors
