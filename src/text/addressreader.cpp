#include "text/addressreader.h"

namespace AddressReader {

Address read(const QByteArray &text) {
    Address a;
    qsizetype hostStart = 0;
    const qsizetype schemeEnd = text.indexOf("://");
    if (schemeEnd >= 0) {
        a.hasScheme = true;
        a.scheme = text.left(schemeEnd);
        hostStart = schemeEnd + 3;
    }
    qsizetype hostEnd = text.indexOf('/', hostStart);
    if (hostEnd < 0) {
        hostEnd = text.size();
        a.path = QByteArrayLiteral("/");
    } else {
        a.path = text.mid(hostEnd);
    }

    const QByteArray hostPart = text.mid(hostStart, hostEnd - hostStart);
    const qsizetype at = hostPart.lastIndexOf('@');
    qsizetype hostPieceStart = 0;
    if (at >= 0) {
        a.hasUserInfo = true;
        const QByteArray userInfo = hostPart.left(at);
        const qsizetype colon = userInfo.indexOf(':');
        if (colon >= 0) {
            a.user = userInfo.left(colon);
            a.password = userInfo.mid(colon + 1);
            a.hasPassword = true;
            a.passwordStart = hostStart + colon + 1;
            a.passwordEnd = hostStart + at;
        } else {
            a.user = userInfo;
        }
        hostPieceStart = at + 1;
    }
    const qsizetype portColon = hostPart.lastIndexOf(':');
    if (portColon >= hostPieceStart) {
        a.hasPort = true;
        a.port = hostPart.mid(portColon + 1);
        a.host = hostPart.mid(hostPieceStart, portColon - hostPieceStart);
    } else {
        a.host = hostPart.mid(hostPieceStart);
    }
    return a;
}

QByteArray withoutPassword(const QByteArray &text) {
    const Address a = read(text);
    if (!a.hasPassword)
        return text;
    // Drop the ":" before the password as well.
    return text.left(a.passwordStart - 1) + text.mid(a.passwordEnd);
}

QByteArray maskedPassword(const QByteArray &text) {
    const Address a = read(text);
    if (!a.hasPassword)
        return text;
    return text.left(a.passwordStart) + QByteArrayLiteral("****") + text.mid(a.passwordEnd);
}

} // namespace AddressReader
