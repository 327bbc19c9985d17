/*
 * Splits one fuzz input into three texts and runs them through the header rules in a chain,
 * stopping at the first broken rule. The header line's value can serve as the content type for
 * renaming, and the address gives the document name and the current target. That target then
 * builds the request block and is the base against which the location value is resolved.
 */
#include "rulesharness.h"

#include "http/httprules.h"

namespace RulesHarness {

namespace {

// The next NUL-ended piece of the input, as a view without a copy.
QByteArray take(const char *&at, const char *end) {
    const char *start = at;
    while (at < end && *at != '\0')
        ++at;
    // The view points into the fuzz input, so it must not outlive it.
    const QByteArray piece = QByteArray::fromRawData(start, at - start);
    // Steps over the NUL but never past the end, so missing pieces come out empty: "A", NUL, "B"
    // gives "A", "B" and an empty value.
    if (at < end)
        ++at;
    return piece;
}

// An empty value passes, since every text ends with the empty one.
bool isSuffix(const QByteArray &value, const QByteArray &of) {
    return of.endsWith(value);
}

} // namespace

const char *check(const uint8_t *data, size_t size) {
    if (size < 1)
        return nullptr;
    const char *at = reinterpret_cast<const char *>(data) + 1;
    const char *end = reinterpret_cast<const char *>(data) + size;
    const QByteArray line = take(at, end);
    const QByteArray url = take(at, end);
    const QByteArray value = take(at, end);

    const HttpRules::HeaderLine h = HttpRules::readHeaderLine(line);
    if (h.kind == HttpRules::HeaderLine::Kind::Status) {
        if (h.statusCode < 0 || h.statusCode > 999 || !line.startsWith("HTTP/1."))
            return "status line misread";
    } else if (h.statusCode != 0) {
        return "status code outside a status line";
    }
    if (!isSuffix(h.value, line))
        return "header value is not the end of its line";
    if ((h.kind == HttpRules::HeaderLine::Kind::ContentType ||
         h.kind == HttpRules::HeaderLine::Kind::ContentLength ||
         h.kind == HttpRules::HeaderLine::Kind::Cookie ||
         h.kind == HttpRules::HeaderLine::Kind::Location) &&
        h.value.startsWith(' '))
        return "header value keeps a leading blank";
    if (h.length < -1 || (h.length != -1 && h.kind != HttpRules::HeaderLine::Kind::ContentLength))
        return "announced length misread";

    const Address address = AddressReader::read(url);
    HttpRules::Target current{address.host, 80, address.path};
    if (HttpRules::portOf(address, &current.port) && current.port == 0)
        return "port 0 accepted";
    const QByteArray name = HttpRules::documentName(url);
    if (name.size() > 255 || name.contains('/'))
        return "document name too long or with a slash";
    // Bit 0 forces an HTML type; otherwise the value is used whatever kind of line it came from.
    const QByteArray contentType = (data[0] & 1) ? QByteArray("text/html") : h.value;
    const QByteArray renamed = HttpRules::renamedForContent(name, contentType);
    if (renamed.size() != name.size())
        return "renaming changed the name's length";
    const bool withAuthorization = data[0] & 2;
    const QByteArray block = HttpRules::requestBlock(
        current, withAuthorization ? address.user + ':' + address.password : QByteArray());
    if (!block.startsWith("GET ") || !block.endsWith("\r\n\r\n"))
        return "request block misshapen";

    HttpRules::Relocation r;
    if (HttpRules::relocate(current, value, &r)) {
        if (r.target.port == 0)
            return "relocation to port 0";
        // Without "://" the value may change only the path: host and port must stay, and refusing
        // it is an error. With "://" a refusal is allowed.
        if (!value.contains("://") &&
            (r.target.host != current.host || r.target.port != current.port))
            return "relative relocation left the host";
        if (r.location.isEmpty())
            return "relocation without an address";
    } else if (!value.contains("://")) {
        return "relative relocation refused";
    }
    return nullptr;
}

} // namespace RulesHarness
