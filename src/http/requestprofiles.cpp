#include "http/requestprofiles.h"

#include "text/asciicase.h"

#include <algorithm>
#include <cstring>

namespace RequestProfiles {

namespace {

std::function<QByteArray()> &agentSource() {
    static std::function<QByteArray()> source;
    return source;
}

} // namespace

void setBrowserAgentSource(std::function<QByteArray()> source) {
    agentSource() = std::move(source);
}

QByteArray browserAgent() {
    static QByteArray known;
    if (known.isEmpty() && agentSource())
        known = agentSource()();
    return known.isEmpty() ? QByteArray(fallbackBrowserAgent) : known;
}

namespace {

using Profile = RequestOptions::Profile;

const Entry &named(Profile profile) {
    const QList<Entry> &list = all();
    return *std::find_if(list.cbegin(), list.cend(),
                         [profile](const Entry &e) { return e.profile == profile; });
}

// RFC 9110's token characters.
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isControl(char c, bool tabAllowed) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 0x20 && !(tabAllowed && c == '\t')) || u == 0x7f;
}

QByteArray fieldName(const QByteArray &line) {
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? QByteArray() : line.left(colon);
}

bool sameName(const QByteArray &a, const QByteArray &b) {
    return AsciiCase::equalIgnoringCase(a, b);
}

} // namespace

const QList<Entry> &all() {
    static const QList<Entry> list{
        {Profile::Design, "design", "Design request (HTTP/1.0)", true},
        {Profile::Browser, "browser", "Browser request", true},
        {Profile::Crawler, "crawler", "Crawler request", true},
        {Profile::Custom, "custom", "Custom request", false},
    };
    return list;
}

QList<QByteArray> commandLineNames() {
    QList<QByteArray> names;
    for (const Entry &e : all()) {
        if (e.named)
            names.append(e.name);
    }
    return names;
}

QByteArray commandLineNamesText(const char *conjunction, bool markDefault) {
    const QList<QByteArray> names = commandLineNames();
    QByteArray text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? QByteArray(" ") + conjunction + ' ' : QByteArray(", ");
        text += names.at(i);
        if (i == 0 && markDefault)
            text += " (default)";
    }
    return text;
}

bool takesChanges(Profile profile) {
    return profile != Profile::Design;
}

QByteArray name(Profile profile) {
    return named(profile).name;
}

std::optional<Profile> fromName(const QByteArray &text) {
    for (const Entry &e : all()) {
        if (text == e.name)
            return e.profile;
    }
    return std::nullopt;
}

QString caption(Profile profile) {
    return QString::fromLatin1(named(profile).caption);
}

QByteArray headerLineFault(const QByteArray &line) {
    if (std::any_of(line.cbegin(), line.cend(), [](char c) { return isControl(c, true); }))
        return QByteArrayLiteral("a header line may hold no control character (CR, LF, ...)");
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return QByteArrayLiteral("a header line is 'Name: value'");
    const QByteArray field = line.left(colon);
    if (!std::all_of(field.cbegin(), field.cend(), isTokenChar))
        return QByteArrayLiteral("a header name is letters, digits and !#$%&'*+-.^_`|~ only");
    for (const char *owned : {"Host", "Connection", "Content-Length", "Transfer-Encoding"}) {
        if (sameName(field, owned))
            return owned + QByteArrayLiteral(" is the client's own line and cannot be set");
    }
    return {};
}

LineFault firstLineFault(const QList<QByteArray> &typed) {
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (typed.at(i).trimmed().isEmpty())
            continue;
        QByteArray reason = headerLineFault(typed.at(i));
        if (!reason.isEmpty())
            return {i, reason};
    }
    return {};
}

QByteArray userAgentFault(const QByteArray &text) {
    if (std::any_of(text.cbegin(), text.cend(), [](char c) { return isControl(c, false); }))
        return QByteArrayLiteral("the User-Agent may hold no control character (CR, LF, ...)");
    return {};
}

QByteArray methodFault(const QByteArray &method) {
    if (method == "GET" || method == "HEAD")
        return {};
    return QByteArrayLiteral("the method is GET or HEAD");
}

QByteArray optionsFault(const RequestOptions &options) {
    if (!takesChanges(options.profile))
        return {};
    QByteArray fault = methodFault(options.method);
    if (fault.isEmpty())
        fault = userAgentFault(options.userAgent);
    for (const QByteArray &line : options.headerLines) {
        if (fault.isEmpty())
            fault = headerLineFault(line);
    }
    return fault;
}

bool sameOrigin(const HttpRules::Target &a, const HttpRules::Target &b) {
    return a.tls == b.tls && a.port == b.port && AsciiCase::equalIgnoringCase(a.host, b.host);
}

RequestOptions forOtherOrigin(const RequestOptions &options) {
    RequestOptions other = options;
    other.headerLines.removeIf([](const QByteArray &line) {
        const QByteArray field = fieldName(line);
        return sameName(field, "Authorization") || sameName(field, "Proxy-Authorization") ||
               sameName(field, "Cookie");
    });
    return other;
}

QByteArray masked(const QByteArray &line) {
    const QByteArray field = fieldName(line);
    if (!sameName(field, "Authorization") && !sameName(field, "Proxy-Authorization"))
        return line;
    const QByteArray value = line.mid(field.size() + 1).trimmed();
    const qsizetype blank = value.indexOf(' ');
    return field + ": " + (blank > 0 ? value.left(blank) + " ****" : QByteArrayLiteral("****"));
}

RequestOptions sentBy(const RequestOptions &choice) {
    if (choice.profile == Profile::Custom)
        return choice;
    // Design takes no change either; its fields are cleared all the same, so what the window
    // hands on never depends on which profile reads them.
    RequestOptions sent = choice;
    sent.method = RequestOptions().method;
    sent.userAgent.clear();
    sent.headerLines.clear();
    return sent;
}

QByteArray userAgent(const RequestOptions &options) {
    switch (options.profile) {
    case Profile::Design:
        return HttpRules::agent;
    case Profile::Crawler:
        return crawlerAgent;
    case Profile::Custom:
        if (!options.userAgent.isEmpty())
            return options.userAgent;
        break;
    case Profile::Browser:
        break;
    }
    return browserAgent();
}

QByteArray requestBlock(const RequestOptions &options, const HttpRules::Target &target,
                        const QByteArray &authorization) {
    if (!takesChanges(options.profile))
        return HttpRules::requestBlock(target, authorization);
    QByteArray host = target.host;
    if (target.port != (target.tls ? 443 : 80))
        host += ':' + QByteArray::number(target.port);
    QList<QByteArray> lines{
        "Host: " + host,
        QByteArrayLiteral("Connection: close"),
        "User-Agent: " + userAgent(options),
        QByteArrayLiteral("Accept: ") + browserAccept,
        QByteArrayLiteral("Accept-Language: ") + browserLanguage,
        QByteArrayLiteral("Accept-Encoding: ") + acceptEncoding,
    };
    if (!authorization.isNull())
        lines.append("Authorization: Basic " + authorization.toBase64());
    for (const QByteArray &extra : options.headerLines) {
        // A line of the user's replaces the profile's line of that name, in its place.
        const QByteArray field = fieldName(extra);
        auto same = std::find_if(lines.begin() + 2, lines.end(), [&field](const QByteArray &l) {
            return sameName(fieldName(l), field);
        });
        if (same != lines.end())
            *same = extra;
        else
            lines.append(extra);
    }
    QByteArray block = options.method + ' ' + target.path + " HTTP/1.1\r\n";
    for (const QByteArray &line : std::as_const(lines))
        block += line + "\r\n";
    return block + "\r\n";
}

QByteArray hopBlock(const RequestOptions &options, const HttpRules::Target &hop,
                    const HttpRules::Target &typed, const QByteArray &authorization) {
    if (sameOrigin(hop, typed))
        return requestBlock(options, hop, authorization);
    return requestBlock(forOtherOrigin(options), hop, QByteArray());
}

} // namespace RequestProfiles
