#include "http/tlserrors.h"

#include "text/controlescape.h"

#include <QDateTime>
#include <QStringList>

namespace TlsErrors {

namespace {

QByteArray certificateName(const QSslCertificate &c, bool issuer) {
    const QStringList cn = issuer ? c.issuerInfo(QSslCertificate::CommonName)
                                  : c.subjectInfo(QSslCertificate::CommonName);
    if (!cn.isEmpty())
        return ControlEscape::escaped("CN=" + cn.constFirst().toUtf8());
    return ControlEscape::escaped(
        (issuer ? c.issuerDisplayName() : c.subjectDisplayName()).toUtf8());
}

QByteArray day(const QDateTime &at) {
    return at.isValid() ? at.toUTC().toString(u"yyyy-MM-dd").toUtf8() : QByteArray();
}

} // namespace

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

QByteArray faultText(const QList<QSslError> &faults, const QByteArray &host) {
    QByteArray text;
    for (const QSslError &e : faults) {
        if (!text.isEmpty())
            text += "; ";
        text += e.errorString().toUtf8();
    }
    return ControlEscape::escaped(text + " (host: " + host + ')');
}

void recordCertificate(HopTiming &h, const QSslCertificate &c) {
    if (c.isNull())
        return;
    h.certificateSubject = certificateName(c, false);
    h.certificateIssuer = certificateName(c, true);
    h.certificateValidFrom = day(c.effectiveDate());
    h.certificateValidUntil = day(c.expiryDate());
    h.certificateNames.clear();
    const auto names = c.subjectAlternativeNames();
    for (QSsl::AlternativeNameEntryType kind : {QSsl::AlternativeNameEntryType::DnsEntry,
                                                QSsl::AlternativeNameEntryType::IpAddressEntry}) {
        QStringList ofKind = names.values(kind);
        ofKind.sort();
        for (const QString &name : std::as_const(ofKind))
            h.certificateNames.append(ControlEscape::escaped(name.toUtf8()));
    }
}

QByteArray presentedText(const HopTiming &h) {
    if (h.certificateSubject.isEmpty())
        return {};
    QByteArray text = "; presented: " + h.certificateSubject;
    if (!h.certificateNames.isEmpty())
        text += ", names " + h.certificateNames.join(", ");
    text += ", issued by " + h.certificateIssuer + ", valid " + h.certificateValidFrom + " to " +
            h.certificateValidUntil;
    return text;
}

} // namespace TlsErrors
