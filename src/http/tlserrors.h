#pragma once

#include "http/hoptiming.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslError>

// The request's Error numbers for TLS faults: the Windows internet (WinINet) numbers that readers
// of such logs know; and the texts that name a certificate in the messages.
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

// The texts of the messages that name a certificate's faults; what came from the peer shows its
// control characters escaped.

// The faults' own texts joined, and the host they were met on.
QByteArray faultText(const QList<QSslError> &faults, const QByteArray &host);
// Keeps a certificate's subject, issuer, validity and names on the hop.
void recordCertificate(HopTiming &hop, const QSslCertificate &certificate);
// "; presented: ..." for a refused (or passed-over) certificate the hop recorded; empty when none.
QByteArray presentedText(const HopTiming &hop);

} // namespace TlsErrors
