#include "http/curlcommand.h"

#include "text/asciicase.h"

namespace CurlCommand {

namespace {

bool named(const QByteArray &header, const QByteArray &name) {
    return AsciiCase::equalIgnoringCase(header.left(name.size()), name);
}

// A request that accepted a coding gets its reply coded, and curl writes the coded bytes unless
// told to decode them as the program's reply was.
bool acceptsCodings(const QByteArray &header) {
    if (!named(header, "Accept-Encoding:"))
        return false;
    const QList<QByteArray> codings = header.mid(16).split(',');
    for (const QByteArray &coding : codings) {
        const qsizetype parameters = coding.indexOf(';');
        const QByteArray name = (parameters < 0 ? coding : coding.left(parameters)).trimmed();
        if (!name.isEmpty() && !AsciiCase::equalIgnoringCase(name, "identity"))
            return true;
    }
    return false;
}

// The scheme word of a masked Authorization line ("Basic ****" gives "Basic ").
QByteArray schemeOf(const QByteArray &header) {
    const QByteArray value = header.mid(header.indexOf(':') + 1).trimmed();
    const qsizetype blank = value.indexOf(' ');
    return blank > 0 ? value.left(blank + 1) : QByteArray();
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
        if (acceptsCodings(hop.requestLines.at(i))) {
            line += " --compressed";
            break;
        }
    }
    for (qsizetype i = 1; i < hop.requestLines.size(); ++i) {
        const QByteArray &header = hop.requestLines.at(i);
        // Host as sent (the program's Host names no port). Credentials are masked in the hop: the
        // line says what is missing, so the command fails plainly instead of without them.
        if (named(header, "Authorization:") || named(header, "Proxy-Authorization:"))
            line += " -H " + quoted(header.left(header.indexOf(':')) + ": " + schemeOf(header) +
                                    placeholder);
        else
            line += " -H " + quoted(header);
    }
    return line + ' ' + quoted(hop.url);
}

} // namespace CurlCommand
