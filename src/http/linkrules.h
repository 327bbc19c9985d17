#pragma once

#include "http/linkresult.h"

#include <QByteArray>
#include <QString>

class QUrl;

// The link check's bounds and the rules that turn an answer into a verdict.
namespace LinkRules {

constexpr int maxRedirects = 10;
constexpr int maxPerHost = 6;
constexpr int maxInFlight = 16;
constexpr int requestTimeoutMs = 15000;
inline constexpr char userAgent[] = "Vantorel Pro link check";

// Only http and https addresses are asked (any letter case of the scheme).
bool checkable(const QUrl &url);
// The verdict for a final HTTP status; `otherHost` when redirects ended on another host.
LinkVerdict verdictForStatus(int status, bool otherHost);
// Hosts compared without letter case; an empty host never matches.
bool sameHost(const QUrl &a, const QUrl &b);
// Client and server errors, no answer, certificate faults.
bool isBroken(LinkVerdict verdict);
// Short name of a verdict, as the marks' legend shows it.
QString verdictName(LinkVerdict verdict);
// Redirect statuses that carry a Location to follow.
bool isRedirect(int status);

// The request, every line ended by CR LF: HEAD, or GET with "Connection: close" (its body is never
// read). `url` is http or https without user info; no cookie and no credentials are ever sent.
QByteArray requestBlock(const QUrl &url, bool get);
// "HTTP/1.x" followed by a three-digit status and an optional reason phrase. False for anything
// else; then neither output is touched.
bool readStatusLine(const QByteArray &line, int *status, QByteArray *phrase);
// The value of a header line whose field name is `lowerName` in any letter case, blanks around it
// dropped; a null array for another field or a line without a colon.
QByteArray fieldValue(const QByteArray &line, const QByteArray &lowerName);

} // namespace LinkRules
