#include "http/harwriter.h"

#include "http/httplogwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace HarWriter {

namespace {

QString wire(const QByteArray &bytes) {
    return QString::fromLatin1(bytes);
}

QString own(const QByteArray &text) {
    return QString::fromUtf8(text);
}

QJsonArray wireList(const QList<QByteArray> &lines) {
    QJsonArray out;
    for (const QByteArray &line : lines)
        out.append(wire(line));
    return out;
}

QJsonObject pair(const QByteArray &name, const QByteArray &value) {
    return QJsonObject{{QStringLiteral("name"), wire(name)},
                       {QStringLiteral("value"), wire(value)}};
}

// "Name: value" lines as HAR headers; lines without a colon are only in the raw lines.
QJsonArray headers(const QList<QByteArray> &lines) {
    QJsonArray out;
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        qsizetype start = colon + 1;
        while (start < line.size() && line.at(start) == ' ')
            ++start;
        out.append(pair(line.left(colon), line.mid(start)));
    }
    return out;
}

QJsonArray queryString(const QByteArray &url) {
    QJsonArray out;
    const qsizetype question = url.indexOf('?');
    if (question < 0)
        return out;
    QByteArray query = url.mid(question + 1);
    const qsizetype hash = query.indexOf('#');
    if (hash >= 0)
        query.truncate(hash);
    for (const QByteArray &item : query.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        out.append(equals < 0 ? pair(item, QByteArray())
                              : pair(item.left(equals), item.mid(equals + 1)));
    }
    return out;
}

QJsonArray cookies(const QList<HopTiming::Cookie> &list) {
    QJsonArray out;
    for (const HopTiming::Cookie &c : list) {
        const QByteArray first =
            c.data.left(c.data.indexOf(';') < 0 ? c.data.size() : c.data.indexOf(';'));
        const qsizetype equals = first.indexOf('=');
        out.append(equals < 0
                       ? pair(first.trimmed(), QByteArray())
                       : pair(first.left(equals).trimmed(), first.mid(equals + 1).trimmed()));
    }
    return out;
}

// Milliseconds from `from` to `to`, -1 when either phase did not happen.
double span(qint64 from, qint64 to) {
    return from >= 0 && to >= 0 ? double(to - from) / 1000.0 : -1.0;
}

QString outcome(HopTiming::End end) {
    switch (end) {
    case HopTiming::End::Running:
        return QStringLiteral("running");
    case HopTiming::End::Relocated:
        return QStringLiteral("relocated");
    case HopTiming::End::Done:
        return QStringLiteral("done");
    case HopTiming::End::Failed:
        return QStringLiteral("failed");
    case HopTiming::End::Aborted:
        return QStringLiteral("aborted");
    }
    return {};
}

QJsonObject entry(const HopTiming &hop) {
    const bool responded = !hop.responseLines.isEmpty() || hop.documentBytes > 0;
    const QByteArray statusLine =
        hop.responseLines.isEmpty() || !hop.responseLines.constFirst().startsWith("HTTP/")
            ? QByteArray()
            : hop.responseLines.constFirst();
    QByteArray responseVersion = statusLine.left(statusLine.indexOf(' '));

    QJsonObject request{
        {QStringLiteral("method"), QStringLiteral("GET")},
        {QStringLiteral("url"), wire(hop.url)},
        {QStringLiteral("httpVersion"), QStringLiteral("HTTP/1.0")},
        {QStringLiteral("cookies"), QJsonArray()},
        {QStringLiteral("headers"), headers(hop.requestLines.mid(1))},
        {QStringLiteral("queryString"), queryString(hop.url)},
        {QStringLiteral("headersSize"), hop.requestSent >= 0 ? double(hop.requestBytes) : -1.0},
        {QStringLiteral("bodySize"), 0}};

    QJsonObject response{
        {QStringLiteral("status"), hop.statusCode},
        {QStringLiteral("statusText"), wire(hop.reasonPhrase)},
        {QStringLiteral("httpVersion"), wire(responseVersion)},
        {QStringLiteral("cookies"), cookies(hop.cookies)},
        {QStringLiteral("headers"),
         headers(statusLine.isEmpty() ? hop.responseLines : hop.responseLines.mid(1))},
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("size"), double(hop.documentBytes)},
                     {QStringLiteral("mimeType"), wire(hop.contentType)}}},
        {QStringLiteral("redirectURL"), wire(hop.location)},
        {QStringLiteral("headersSize"), responded ? double(hop.headerBytes) : -1.0},
        {QStringLiteral("bodySize"), responded ? double(hop.documentBytes) : -1.0}};

    // HAR counts the TLS handshake inside "connect" as well as in "ssl".
    const qint64 connectEnd = hop.tlsDone >= 0 ? hop.tlsDone : hop.connected;
    const double dns = span(0, hop.lookupDone);
    const double connect = span(hop.lookupDone, connectEnd);
    const double ssl = span(hop.connected, hop.tlsDone);
    const double send = span(connectEnd, hop.requestSent);
    const double wait = span(hop.requestSent, hop.firstByte);
    const double receive = span(hop.firstByte, hop.lastByte);
    double time = 0;
    for (double t : {dns, connect, send, wait, receive})
        time += t > 0 ? t : 0;
    const QJsonObject timings{{QStringLiteral("blocked"), -1},      {QStringLiteral("dns"), dns},
                              {QStringLiteral("connect"), connect}, {QStringLiteral("ssl"), ssl},
                              {QStringLiteral("send"), send},       {QStringLiteral("wait"), wait},
                              {QStringLiteral("receive"), receive}};

    QJsonArray cookieLines;
    for (const HopTiming::Cookie &c : hop.cookies) {
        for (const QByteArray &line : HttpLogWriter::cookieLines(c.data, c.accepted))
            cookieLines.append(wire(line));
    }
    QJsonArray messages;
    for (const QByteArray &m : hop.messages)
        messages.append(own(m));

    QJsonObject e{{QStringLiteral("startedDateTime"), hop.started.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("time"), time},
                  {QStringLiteral("request"), request},
                  {QStringLiteral("response"), response},
                  {QStringLiteral("cache"), QJsonObject()},
                  {QStringLiteral("timings"), timings},
                  {QStringLiteral("_rawHeaderLines"), wireList(hop.responseLines)},
                  {QStringLiteral("_cookieLogLines"), cookieLines},
                  {QStringLiteral("_vantorel"),
                   QJsonObject{{QStringLiteral("address"), wire(hop.address)},
                               {QStringLiteral("protocol"),
                                hop.tls ? QStringLiteral("https") : QStringLiteral("http")},
                               {QStringLiteral("remotePort"), hop.remotePort},
                               {QStringLiteral("outcome"), outcome(hop.end)},
                               {QStringLiteral("error"), hop.error},
                               {QStringLiteral("messages"), messages}}}};
    if (!hop.remoteAddress.isEmpty())
        e.insert(QStringLiteral("serverIPAddress"), wire(hop.remoteAddress));
    if (hop.tls) {
        QJsonArray faults;
        for (const QByteArray &f : hop.certificateFaults)
            faults.append(own(f));
        e.insert(QStringLiteral("_tls"),
                 QJsonObject{{QStringLiteral("summary"), own(hop.tlsSummary())},
                             {QStringLiteral("protocol"), own(hop.tlsVersion)},
                             {QStringLiteral("cipher"), own(hop.tlsCipher)},
                             {QStringLiteral("subject"), own(hop.certificateSubject)},
                             {QStringLiteral("issuer"), own(hop.certificateIssuer)},
                             {QStringLiteral("validUntil"), own(hop.certificateValidUntil)},
                             {QStringLiteral("faults"), faults}});
    }
    return e;
}

} // namespace

QByteArray write(const QList<HopTiming> &hops, const QByteArray &creatorName,
                 const QByteArray &creatorVersion) {
    QJsonArray entries;
    for (const HopTiming &hop : hops)
        entries.append(entry(hop));
    const QJsonObject log{
        {QStringLiteral("version"), QStringLiteral("1.2")},
        {QStringLiteral("creator"), QJsonObject{{QStringLiteral("name"), own(creatorName)},
                                                {QStringLiteral("version"), own(creatorVersion)}}},
        {QStringLiteral("entries"), entries}};
    return QJsonDocument(QJsonObject{{QStringLiteral("log"), log}}).toJson(QJsonDocument::Indented);
}

} // namespace HarWriter
