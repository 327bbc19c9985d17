#pragma once

#include <QByteArray>
#include <QString>

// What the link check found out about one address.
enum class LinkVerdict {
    Ok,               // 2xx, possibly after redirects on the same host
    OtherHost,        // an answer below 400 after redirects that left the address's host
    ClientError,      // 4xx
    ServerError,      // 5xx
    NoAnswer,         // timeout, refused, unknown host, too many redirects
    CertificateFault, // the TLS certificate did not verify
    BadRedirect,      // a redirect to a scheme other than http and https (mailto:, ftp:, ...)
    NotChecked,       // not an http/https address
};

struct LinkResult final {
    QByteArray address;
    LinkVerdict verdict = LinkVerdict::NotChecked;
    // The last HTTP status received; 0 when none.
    int status = 0;
    // The last address asked (after redirects); empty when nothing was asked.
    QByteArray finalAddress;
    // Human-readable: what the verdict means for this address, with the detail (code, error).
    QString reason;
    // From the first request to the verdict; -1 when nothing was asked.
    qint64 elapsedMs = -1;
};
