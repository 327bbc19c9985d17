#pragma once

#include <QByteArray>
#include <QString>

// How the HTTP client reads an address: [scheme://][user[:password]@]host[:port][/path...].
// Nothing is decoded or normalised; every piece is a slice of the text as typed. A password may
// hold "/", "?", "#", ":" and "@" (see userInfoEnd in the source for where the user part ends).
struct Address final {
    QByteArray scheme; // text before "://", empty without one
    bool hasScheme = false;
    QByteArray user;     // the user part up to its first ":"
    QByteArray password; // after that ":"
    bool hasUserInfo = false;
    bool hasPassword = false;
    QByteArray host;
    QByteArray port; // after the last ":" that follows the user part; empty if none
    bool hasPort = false;
    QByteArray path; // from the first "/" after the user part to the end; "/" when empty

    // Offsets of the password in the original text, for masking.
    qsizetype passwordStart = -1;
    qsizetype passwordEnd = -1;
};

namespace AddressReader {

Address read(const QByteArray &text);

// The address with ":password" removed from its user part (what the history file keeps).
QByteArray withoutPassword(const QByteArray &text);

// The address with its password replaced by "****" (what logs and captions show).
QByteArray maskedPassword(const QByteArray &text);
// The address as captions and the overlay show it: the password masked.
QString shown(const QByteArray &text);

// A link of a page (an absolute address) as reports show it: the password masked as
// maskedPassword does, but only after "scheme://", so that "mailto:user@host" and the like keep
// their form, and not when the host part opens with "[" (an IPv6 literal has no user part).
QByteArray maskedLinkPassword(const QByteArray &link);

} // namespace AddressReader
