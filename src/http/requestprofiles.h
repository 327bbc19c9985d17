#pragma once

#include "http/httprules.h"
#include "http/requestoptions.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

// The request profiles: their names, their header lines and the checks on what a user adds.
namespace RequestProfiles {

// What browser mode's engine sends: the system's Chromium names its major version. This library
// cannot ask the engine; the program gives it a source that reads the installed Chromium's
// version (without starting it), asked the first time the agent is needed.
QByteArray browserAgent();
void setBrowserAgentSource(std::function<QByteArray()> source);
// Sent when there is no source, or it knows no version: the Chromium of Debian 12 today.
inline constexpr char fallbackBrowserAgent[] =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 "
    "Safari/537.36";
// Googlebot's desktop User-Agent as Google documents it.
inline constexpr char crawlerAgent[] =
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";
inline constexpr char browserAccept[] =
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;"
    "q=0.8";
inline constexpr char browserLanguage[] = "en-US,en;q=0.9";
inline constexpr char acceptEncoding[] = "gzip, deflate, br";

// One profile as every list of them shows it: the window's Request As menu, the command line's
// names, its checks, its help and its completion.
struct Entry final {
    RequestOptions::Profile profile;
    // What the command line and the settings file call it.
    const char *name;
    // What the Request As menu shows.
    const char *caption;
    // Asked for by name on the command line (--as, --compare); the custom request is made from
    // --method, -H and --user-agent instead.
    bool named;
};
// Every profile, in the menu's order.
const QList<Entry> &all();
// The names --as and --compare take, in that order.
QList<QByteArray> commandLineNames();
// Those names for a sentence: "design, browser or crawler" (`conjunction` "or"), the first marked
// as the default when `markDefault`.
QByteArray commandLineNamesText(const char *conjunction, bool markDefault = false);

// The design request sends exactly the design's bytes: no method, User-Agent or line of the
// user's changes it, so none is checked or taken for it.
bool takesChanges(RequestOptions::Profile profile);

// "design", "browser", "crawler", "custom".
QByteArray name(RequestOptions::Profile profile);
std::optional<RequestOptions::Profile> fromName(const QByteArray &name);
// What the window's Request list shows.
QString caption(RequestOptions::Profile profile);

// Why a line cannot be added to a request, empty when it can: it must be "Name: value" with a
// token for a name, hold no control character but TAB (so no CR or LF can start another line),
// and not name a line the client owns (Host, Connection, Content-Length, Transfer-Encoding).
QByteArray headerLineFault(const QByteArray &line);
// The first typed line that cannot be added, for a box with one line each: `index` counts every
// line, blank ones included (they are skipped, never sent), from 0; -1 when all can be added.
struct LineFault final {
    qsizetype index = -1;
    QByteArray reason;
};
LineFault firstLineFault(const QList<QByteArray> &typed);

// Why a User-Agent text cannot be sent, empty when it can: no control characters.
QByteArray userAgentFault(const QByteArray &text);
// Why a method cannot be sent: GET and HEAD only.
QByteArray methodFault(const QByteArray &method);
// The first fault of the options' own fields, empty when they can be sent.
QByteArray optionsFault(const RequestOptions &options);

// Whether two targets are one origin: the same scheme, port and host (letter case aside).
bool sameOrigin(const HttpRules::Target &a, const HttpRules::Target &b);

// The options for a hop to another scheme, host or port than the typed address's: without the
// user's Authorization, Proxy-Authorization and Cookie lines, as the Basic credentials go only to
// the typed address too.
RequestOptions forOtherOrigin(const RequestOptions &options);

// A request line as the program shows it: an Authorization or Proxy-Authorization value as its
// scheme and "****" ("Authorization: Basic ****"), any other line unchanged.
QByteArray masked(const QByteArray &line);

// What a kept choice sends: the custom profile its own method, User-Agent and lines; every other
// profile its own request alone (GET, its agent, its lines), whatever the choice keeps for the
// custom profile.
RequestOptions sentBy(const RequestOptions &choice);

// The User-Agent the options send.
QByteArray userAgent(const RequestOptions &options);

// The request block for one hop, every line ended by CR LF. The design profile gives
// HttpRules::requestBlock's bytes; the others an HTTP/1.1 request with Host (the port when not the
// scheme's default), Connection: close, User-Agent, Accept, Accept-Language, Accept-Encoding,
// Authorization when asked, then the options' own lines. `authorization` as for
// HttpRules::requestBlock.
QByteArray requestBlock(const RequestOptions &options, const HttpRules::Target &target,
                        const QByteArray &authorization);

// The request block for a hop of a fetch whose typed address is `typed`. The user's credential
// lines and the address's user and password (`authorization`, null without) go to the typed
// origin only; every other line goes to every hop.
QByteArray hopBlock(const RequestOptions &options, const HttpRules::Target &hop,
                    const HttpRules::Target &typed, const QByteArray &authorization);

} // namespace RequestProfiles
