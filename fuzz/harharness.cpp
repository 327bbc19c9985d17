/*
 * Checks the archive writer by a round trip: the input is decoded into hops, the writer turns them
 * into JSON, and the parsed JSON is held against the same hops. check() does the decoding and
 * passes on to checkArchive(), which calls checkEntry() for each hop. Two readings of text run
 * through it all: wireBack() for bytes from the peer, which must survive one to one, and ownBack()
 * for text read as UTF-8. A null result means that no difference was found; otherwise the first
 * one is named.
 */
#include "harharness.h"

#include "http/harwriter.h"
#include "http/hoptiming.h"
#include "http/httplogwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr int maxHops = 4;
constexpr int maxListSize = 8;
// The latest instant ISO 8601 writes with a four-digit year (9999-12-31T23:59:59.999Z).
constexpr qint64 latestMSecs = 253402300799999;

// Reads the fuzz input front to back; past its end every read gives zeros and empty texts.
struct Input final {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;

    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    // The highest byte comes first: 0x01 0x2C gives 1 * 256 + 44 = 300. If the input ends after
    // the 0x01, the missing byte reads as 0 and the result is 256.
    quint64 number(int bytes) {
        quint64 n = 0;
        for (int i = 0; i < bytes; ++i)
            n = (n << 8) | byte();
        return n;
    }
    // A length byte, then that many bytes as they are.
    QByteArray text() {
        const size_t length = qMin<size_t>(byte(), size - qMin(pos, size));
        const QByteArray out(reinterpret_cast<const char *>(data + pos), qsizetype(length));
        pos += length;
        return out;
    }
    QList<QByteArray> texts() {
        QList<QByteArray> out;
        // The remainder keeps a list at 0 to 8 texts, whatever the byte.
        for (int n = byte() % (maxListSize + 1); n > 0; --n)
            out.append(text());
        return out;
    }
    // A phase's time: -1 (it did not happen) or `after` and some more, as the client's clock
    // only goes forward.
    qint64 phase(qint64 *after) {
        // A skipped phase leaves the clock alone, so the next one counts from the last that
        // happened: steps of 5, skipped and 3 give 5, -1 and 8.
        if (byte() & 1)
            return -1;
        *after += qint64(number(4));
        return *after;
    }
};

// The order of the reads is the input format. Moving, adding or resizing one changes what every
// later byte of a saved input means.
HopTiming hopFrom(Input &in) {
    HopTiming h;
    const uint8_t flags = in.byte();
    h.tls = flags & 1;
    // The remainder keeps the value cast to End within 0 to 4.
    h.end = static_cast<HopTiming::End>((flags >> 1) % 5);
    h.address = in.text();
    h.url = in.text();
    h.host = in.text();
    h.remoteAddress = in.text();
    h.remotePort = quint16(in.number(2));
    h.tlsVersion = in.text();
    h.tlsCipher = in.text();
    h.certificateSubject = in.text();
    h.certificateIssuer = in.text();
    h.certificateValidUntil = in.text();
    h.certificateFaults = in.texts();
    h.requestLines = in.texts();
    h.requestBytes = qint64(in.number(3));
    h.responseLines = in.texts();
    for (int n = in.byte() % (maxListSize + 1); n > 0; --n) {
        const bool accepted = in.byte() & 1;
        h.cookies.append({in.text(), accepted});
    }
    h.location = in.text();
    h.contentType = in.text();
    // Going through qint16 lets negative codes occur: the bytes FF FF give -1.
    h.statusCode = int(qint16(in.number(2)));
    h.reasonPhrase = in.text();
    h.headerBytes = qint64(in.number(3));
    h.documentBytes = qint64(in.number(6));
    // Six bytes reach 2^48 - 1, which is more than latestMSecs, so the remainder is needed to keep
    // the year at four digits. checkEntry() relies on that when it parses the date back.
    h.started = QDateTime::fromMSecsSinceEpoch(qint64(in.number(6)) % (latestMSecs + 1), Qt::UTC);
    // One clock runs through the list, so the members must stand in the order in which the phases
    // happen.
    qint64 clock = 0;
    for (qint64 *t : {&h.lookupDone, &h.connected, &h.tlsDone, &h.requestSent, &h.firstByte,
                      &h.lastByte, &h.ended})
        *t = in.phase(&clock);
    h.error = int(qint16(in.number(2)));
    h.messages = in.texts();
    return h;
}

// A string of characters U+0000 to U+00FF that are `bytes` one to one.
bool wireBack(const QJsonValue &value, const QByteArray &bytes) {
    // A missing key gives an undefined value, which is refused here even when the expected bytes
    // are empty.
    if (!value.isString())
        return false;
    const QString s = value.toString();
    // toLatin1() has no byte for a character above U+00FF and may put a question mark in its
    // place, which could then match a real one. Such characters are refused before the comparison.
    for (QChar c : s) {
        if (c.unicode() > 0xff)
            return false;
    }
    return s.toLatin1() == bytes;
}

// Compares the decoded texts and not the bytes: where the input is not valid UTF-8, the archive
// must hold the same replacement characters that fromUtf8() gives.
bool ownBack(const QJsonValue &value, const QByteArray &text) {
    return value.isString() && value.toString() == QString::fromUtf8(text);
}

// Exact equality is sound for the whole numbers compared here. The largest, documentBytes, has at
// most 48 bits, and a double holds integers exactly up to 2^53.
bool sameNumber(const QJsonValue &value, double expected) {
    return value.isDouble() && value.toDouble() == expected;
}

// Each name/value pair is one of `lines`, in their order, as "name:" spaces "value".
bool pairsFromLines(const QJsonArray &pairs, const QList<QByteArray> &lines) {
    // Carried from pair to pair and moved past each match, so one line cannot serve two pairs and
    // a pair out of order fails. Lines without a pair, such as a status line, are passed over.
    qsizetype next = 0;
    for (const QJsonValue &v : pairs) {
        const QJsonObject pair = v.toObject();
        const QJsonValue name = pair.value(QStringLiteral("name"));
        const QJsonValue value = pair.value(QStringLiteral("value"));
        if (!name.isString() || !value.isString())
            return false;
        const QByteArray n = name.toString().toLatin1();
        const QByteArray val = value.toString().toLatin1();
        bool found = false;
        for (; next < lines.size() && !found; ++next) {
            const QByteArray &line = lines.at(next);
            // The size test keeps the name's colon and the value from sharing a byte: for the line
            // "a:", the name "a" and the value ":" fit both ends, but 2 is less than 1 + 1 + 1.
            if (!wireBack(name, n) || !wireBack(value, val) || n.isEmpty() ||
                !line.startsWith(n + ':') || !line.endsWith(val) ||
                line.size() < n.size() + 1 + val.size())
                continue;
            const QByteArray between =
                line.mid(n.size() + 1, line.size() - n.size() - 1 - val.size());
            // Only spaces may stand between colon and value, and the value may not start with one.
            // The line "a:  b" therefore matches the value "b" with two spaces between, but not "
            // b".
            found = between.count(' ') == between.size() && (val.isEmpty() || !val.startsWith(' '));
        }
        if (!found)
            return false;
    }
    return true;
}

// A tab is whitespace inside a header field: the cookie's line keeps it as the header line does.
bool noControls(const QString &s) {
    for (QChar c : s) {
        if ((c.unicode() < 0x20 && c.unicode() != '\t') || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// Compares one archive entry with the hop it was written from. A key that is missing or of another
// type reads as an empty object or array, so the size and type tests below are what catch it.
const char *checkEntry(const QJsonObject &e, const HopTiming &h) {
    const QJsonObject request = e.value(QStringLiteral("request")).toObject();
    const QJsonObject response = e.value(QStringLiteral("response")).toObject();
    const QJsonObject vantorel = e.value(QStringLiteral("_vantorel")).toObject();

    const QJsonArray raw = e.value(QStringLiteral("_rawHeaderLines")).toArray();
    // The sizes must agree before the loop, which uses one index for both lists.
    if (raw.size() != h.responseLines.size())
        return "raw header lines missing";
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (!wireBack(raw.at(i), h.responseLines.at(i)))
            return "a raw header line's bytes do not come back through Latin-1";
    }
    if (!pairsFromLines(response.value(QStringLiteral("headers")).toArray(), h.responseLines))
        return "a response header pair is not one of the header lines";
    if (!pairsFromLines(request.value(QStringLiteral("headers")).toArray(), h.requestLines))
        return "a request header pair is not one of the request lines";
    if (!wireBack(request.value(QStringLiteral("url")), h.url) ||
        !wireBack(vantorel.value(QStringLiteral("address")), h.address) ||
        !wireBack(response.value(QStringLiteral("statusText")), h.reasonPhrase) ||
        !wireBack(response.value(QStringLiteral("redirectURL")), h.location) ||
        !wireBack(
            response.value(QStringLiteral("content")).toObject().value(QStringLiteral("mimeType")),
            h.contentType))
        return "a wire field's bytes do not come back through Latin-1";
    const QJsonValue server = e.value(QStringLiteral("serverIPAddress"));
    // With no address known the key must be left out altogether; an empty string would fail.
    if (h.remoteAddress.isEmpty() ? !server.isUndefined() : !wireBack(server, h.remoteAddress))
        return "the server address does not come back";
    // An empty version passes for any hop. One that is given must begin the first response line,
    // as "HTTP/1.1" begins "HTTP/1.1 200 OK".
    const QJsonValue version = response.value(QStringLiteral("httpVersion"));
    if (!version.isString() ||
        (!version.toString().isEmpty() &&
         (h.responseLines.isEmpty() ||
          !h.responseLines.constFirst().startsWith(version.toString().toLatin1()))))
        return "the response's version is not from its status line";
    // Name and value must occur in the URL as they are written there: for "?q=a%20b" the value is
    // "a%20b", and a decoded "a b" would not be found.
    for (const QJsonValue &q : request.value(QStringLiteral("queryString")).toArray()) {
        const QJsonObject pair = q.toObject();
        const QJsonValue name = pair.value(QStringLiteral("name"));
        const QJsonValue value = pair.value(QStringLiteral("value"));
        if (!name.isString() || !value.isString() || !h.url.contains(name.toString().toLatin1()) ||
            !h.url.contains(value.toString().toLatin1()) ||
            !wireBack(name, name.toString().toLatin1()) ||
            !wireBack(value, value.toString().toLatin1()))
            return "a query pair is not from the URL";
    }

    const QJsonArray cookies = response.value(QStringLiteral("cookies")).toArray();
    const QJsonArray cookieLines = e.value(QStringLiteral("_cookieLogLines")).toArray();
    // Three log lines belong to each cookie, and the index 3 * i + j below rests on that: the
    // second line of the third cookie is at 3 * 2 + 1 = 7.
    if (cookies.size() != h.cookies.size() || cookieLines.size() != 3 * h.cookies.size())
        return "cookies missing";
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        const QJsonObject pair = cookies.at(i).toObject();
        for (const QString &field : {QStringLiteral("name"), QStringLiteral("value")}) {
            const QJsonValue v = pair.value(field);
            if (!v.isString() || !wireBack(v, v.toString().toLatin1()) ||
                !h.cookies.at(i).data.contains(v.toString().toLatin1()))
                return "a cookie's name or value is not from its bytes";
        }
        // The expected lines come from the log writer itself, so the archive has to show a cookie
        // just as the log does, including whether it was accepted.
        const QList<QByteArray> lines =
            HttpLogWriter::cookieLines(h.cookies.at(i).data, h.cookies.at(i).accepted);
        for (qsizetype j = 0; j < lines.size(); ++j) {
            const QJsonValue line = cookieLines.at(3 * i + j);
            if (!wireBack(line, lines.at(j)))
                return "a cookie's log line does not come back";
            // The line already equals the log writer's output at this point, so this tests the log
            // writer's escaping as well as the archive.
            if (!noControls(line.toString()))
                return "a cookie's log line holds a control character";
        }
    }

    const QJsonArray messages = vantorel.value(QStringLiteral("messages")).toArray();
    if (messages.size() != h.messages.size())
        return "messages missing";
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!ownBack(messages.at(i), h.messages.at(i)))
            return "a message is not its UTF-8 reading";
    }
    const QJsonValue tlsValue = e.value(QStringLiteral("_tls"));
    // Fails in both directions: an object on a plain hop, and none on a TLS hop.
    if (h.tls != tlsValue.isObject())
        return "TLS fields on a plain hop or missing on a TLS one";
    if (h.tls) {
        const QJsonObject tls = tlsValue.toObject();
        // The summary is worked out from the hop's other fields, so it is computed again here and
        // compared like the stored ones.
        if (!ownBack(tls.value(QStringLiteral("summary")), h.tlsSummary()) ||
            !ownBack(tls.value(QStringLiteral("protocol")), h.tlsVersion) ||
            !ownBack(tls.value(QStringLiteral("cipher")), h.tlsCipher) ||
            !ownBack(tls.value(QStringLiteral("subject")), h.certificateSubject) ||
            !ownBack(tls.value(QStringLiteral("issuer")), h.certificateIssuer) ||
            !ownBack(tls.value(QStringLiteral("validUntil")), h.certificateValidUntil))
            return "a TLS field is not its UTF-8 reading";
        const QJsonArray faults = tls.value(QStringLiteral("faults")).toArray();
        if (faults.size() != h.certificateFaults.size())
            return "certificate faults missing";
        for (qsizetype i = 0; i < faults.size(); ++i) {
            if (!ownBack(faults.at(i), h.certificateFaults.at(i)))
                return "a certificate fault is not its UTF-8 reading";
        }
    }

    if (!sameNumber(response.value(QStringLiteral("status")), h.statusCode) ||
        !sameNumber(vantorel.value(QStringLiteral("error")), h.error) ||
        !sameNumber(vantorel.value(QStringLiteral("remotePort")), h.remotePort) ||
        !sameNumber(
            response.value(QStringLiteral("content")).toObject().value(QStringLiteral("size")),
            double(h.documentBytes)))
        return "a number does not come back";
    // JSON has no NaN or infinity and Qt writes them as null, which the type test turns away.
    const QJsonValue time = e.value(QStringLiteral("time"));
    if (!time.isDouble() || !std::isfinite(time.toDouble()) || time.toDouble() < 0)
        return "the entry's time is not a number of at least 0";
    const QJsonObject timings = e.value(QStringLiteral("timings")).toObject();
    // Each of the seven keys must be present, since a missing one is not a number and fails like a
    // wrong value.
    for (const char *name : {"blocked", "dns", "connect", "ssl", "send", "wait", "receive"}) {
        const QJsonValue t = timings.value(QLatin1String(name));
        // -1 for a phase that did not happen; a span of phases in their order is never negative.
        if (!t.isDouble() || !std::isfinite(t.toDouble()) ||
            (t.toDouble() != -1 && t.toDouble() < 0))
            return "a timing is neither -1 nor a span of at least 0";
    }
    // QDateTime compares instants, so the archive's text must name the same moment to the
    // millisecond, in whatever offset it is written.
    const QDateTime started = QDateTime::fromString(
        e.value(QStringLiteral("startedDateTime")).toString(), Qt::ISODateWithMs);
    if (started != h.started)
        return "the start time does not come back";
    return nullptr;
}

} // namespace

namespace HarHarness {

// An empty input is still a test: it gives empty creator texts and one hop with empty fields,
// whose phases all happen at 0.
const char *check(const uint8_t *data, size_t size) {
    Input in{data, size};
    const QByteArray name = in.text();
    const QByteArray version = in.text();
    QList<HopTiming> hops;
    // Gives 1 to 4 hops: a byte of 6 makes 1 + 6 % 4 = 3.
    for (int n = 1 + in.byte() % maxHops; n > 0; --n)
        hops.append(hopFrom(in));
    return checkArchive(hops, name, version);
}

// Takes finished hops, so hops that were not decoded from fuzz bytes can be checked by the same
// rules.
const char *checkArchive(const QList<HopTiming> &hops, const QByteArray &name,
                         const QByteArray &version) {
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(HarWriter::write(hops, name, version), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return "the archive is not a JSON object";
    const QJsonObject log = document.object().value(QStringLiteral("log")).toObject();
    const QJsonObject creator = log.value(QStringLiteral("creator")).toObject();
    if (!ownBack(creator.value(QStringLiteral("name")), name) ||
        !ownBack(creator.value(QStringLiteral("version")), version))
        return "the creator is not its UTF-8 reading";
    const QJsonArray entries = log.value(QStringLiteral("entries")).toArray();
    // Entries and hops are paired by index below, so their counts must match first, and the
    // archive must keep the order of the hops.
    if (entries.size() != hops.size())
        return "not one entry per hop";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (const char *problem = checkEntry(entries.at(i).toObject(), hops.at(i)))
            return problem;
    }
    return nullptr;
}

} // namespace HarHarness
