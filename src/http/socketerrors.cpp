#include "http/socketerrors.h"

namespace SocketErrors {

int fromLookup(QHostInfo::HostInfoError error) {
    switch (error) {
    case QHostInfo::NoError:
        return 0;
    case QHostInfo::HostNotFound:
        return HostNotFound;
    case QHostInfo::UnknownError:
        break;
    }
    return TryAgain;
}

int fromSocket(QAbstractSocket::SocketError error, const QString &text) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return ConnectionReset;
    case QAbstractSocket::HostNotFoundError:
        return HostNotFound;
    case QAbstractSocket::SocketAccessError:
        return AccessDenied;
    case QAbstractSocket::SocketResourceError:
        return NoBufferSpace;
    case QAbstractSocket::SocketTimeoutError:
        return TimedOut;
    case QAbstractSocket::AddressInUseError:
        return AddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return AddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return OperationNotSupported;
    case QAbstractSocket::NetworkError: {
        // Qt files several OS errors under NetworkError and tells them apart only in its
        // (untranslated) error string.
        struct Known {
            const char *text;
            int number;
        };
        static const Known known[] = {{"Host unreachable", HostUnreachable},
                                      {"Network unreachable", NetworkUnreachable},
                                      {"Connection timed out", TimedOut},
                                      {"Connection refused", ConnectionRefused},
                                      {"Connection reset", ConnectionReset}};
        for (const Known &k : known) {
            if (text.contains(QLatin1String(k.text), Qt::CaseInsensitive))
                return k.number;
        }
        return NetworkDown;
    }
    default:
        break;
    }
    return ConnectionAborted;
}

} // namespace SocketErrors
