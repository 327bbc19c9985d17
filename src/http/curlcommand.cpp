#include "http/curlcommand.h"

#include "text/asciicase.h"

namespace CurlCommand {

namespace {

bool named(const QByteArray &header, const QByteArray &name) {
    return AsciiCase::equalIgnoringCase(header.left(name.size()), name);
}

} // namespace

QByteArray quoted(const QByteArray &text) {
    QByteArray word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + '\'';
}

QByteArray of(const HopTiming &hop) {
    QByteArray line = "curl";
    const QByteArray requestLine = hop.requestLines.value(0);
    const qsizetype space = requestLine.indexOf(' ');
    const QByteArray method = space > 0 ? requestLine.left(space) : QByteArrayLiteral("GET");
    if (method == "HEAD")
        line += " --head";
    else if (method != "GET")
        line += " -X " + quoted(method);
    if (requestLine.endsWith(" HTTP/1.0"))
        line += " --http1.0";
    for (qsizetype i = 1; i < hop.requestLines.size(); ++i) {
        const QByteArray &header = hop.requestLines.at(i);
        // Host as sent (the program's Host names no port); credentials are masked in the hop.
        if (named(header, "Authorization:"))
            continue;
        line += " -H " + quoted(header);
    }
    return line + ' ' + quoted(hop.url);
}

} // namespace CurlCommand
