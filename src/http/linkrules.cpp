#include "http/linkrules.h"

#include <QUrl>

namespace LinkRules {

bool checkable(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

LinkVerdict verdictForStatus(int status, bool otherHost) {
    if (status >= 500)
        return LinkVerdict::ServerError;
    if (status >= 400)
        return LinkVerdict::ClientError;
    return otherHost ? LinkVerdict::OtherHost : LinkVerdict::Ok;
}

bool sameHost(const QUrl &a, const QUrl &b) {
    return !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

bool isBroken(LinkVerdict verdict) {
    switch (verdict) {
    case LinkVerdict::ClientError:
    case LinkVerdict::ServerError:
    case LinkVerdict::NoAnswer:
    case LinkVerdict::CertificateFault:
        return true;
    case LinkVerdict::Ok:
    case LinkVerdict::OtherHost:
    case LinkVerdict::NotChecked:
        break;
    }
    return false;
}

QString verdictName(LinkVerdict verdict) {
    switch (verdict) {
    case LinkVerdict::Ok:
        return QStringLiteral("OK");
    case LinkVerdict::OtherHost:
        return QStringLiteral("redirected to another host");
    case LinkVerdict::ClientError:
        return QStringLiteral("client error");
    case LinkVerdict::ServerError:
        return QStringLiteral("server error");
    case LinkVerdict::NoAnswer:
        return QStringLiteral("no answer");
    case LinkVerdict::CertificateFault:
        return QStringLiteral("certificate fault");
    case LinkVerdict::NotChecked:
        break;
    }
    return QStringLiteral("not checked");
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace LinkRules
