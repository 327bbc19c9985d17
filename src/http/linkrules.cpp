#include "http/linkrules.h"

#include "text/asciicase.h"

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
    case LinkVerdict::BadRedirect:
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
    case LinkVerdict::BadRedirect:
        return QStringLiteral("bad redirect");
    case LinkVerdict::NotChecked:
        break;
    }
    return QStringLiteral("not checked");
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray requestBlock(const QUrl &url, bool get) {
    QByteArray target =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray block = (get ? "GET " : "HEAD ") + target +
                       " HTTP/1.1\r\nHost: " + url.authority(QUrl::FullyEncoded).toUtf8() +
                       "\r\nUser-Agent: " + userAgent + "\r\n";
    if (get)
        block += "Connection: close\r\n";
    return block + "\r\n";
}

bool readStatusLine(const QByteArray &line, int *status, QByteArray *phrase) {
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return false;
    int code = 0;
    for (int i = 9; i < 12; ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9')
            return false;
        code = code * 10 + (c - '0');
    }
    if (line.size() > 12 && line.at(12) != ' ')
        return false;
    *status = code;
    *phrase = line.mid(13).trimmed();
    return true;
}

QByteArray fieldValue(const QByteArray &line, const QByteArray &lowerName) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || !AsciiCase::equalIgnoringCase(line.left(colon), lowerName))
        return QByteArray();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // Not null, also when empty: the field was there.
    return value.isNull() ? QByteArray("") : value;
}

} // namespace LinkRules
