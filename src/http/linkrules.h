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
// What a GET (asked when HEAD is refused) may read of the body before it is aborted.
constexpr qint64 maxBodyRead = 64 * 1024;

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

} // namespace LinkRules
