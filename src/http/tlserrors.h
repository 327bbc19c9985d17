#pragma once

#include <QList>
#include <QSslError>

// The request's Error numbers for TLS faults: the Windows internet (WinINet) numbers that readers
// of such logs know.
namespace TlsErrors {

enum : int {
    DateInvalid = 12037,       // ERROR_INTERNET_SEC_CERT_DATE_INVALID: expired or not yet valid
    NameInvalid = 12038,       // ERROR_INTERNET_SEC_CERT_CN_INVALID: the name does not match
    InvalidCa = 12045,         // ERROR_INTERNET_INVALID_CA: untrusted issuer or self-signed
    ChannelError = 12157,      // ERROR_INTERNET_SECURITY_CHANNEL_ERROR: the handshake failed
    InvalidCertificate = 12169 // ERROR_INTERNET_SEC_INVALID_CERT: any other certificate fault
};

int fromCertificateFault(QSslError::SslError error);
// The number for a handshake that ended on these faults: the first fault's.
int fromCertificateFaults(const QList<QSslError> &errors);

} // namespace TlsErrors
