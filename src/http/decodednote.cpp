#include "http/decodednote.h"

#include "text/asciicase.h"
#include "text/controlescape.h"
#include "text/digitgroups.h"

namespace DecodedNote {

namespace {

// The codings a response names (Content-Encoding, then Transfer-Encoding), "identity" left out.
QList<QByteArray> codings(const QList<QByteArray> &responseLines) {
    QList<QByteArray> out;
    for (const QByteArray &line : responseLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = AsciiCase::lower(line.left(colon).trimmed());
        if (name != "content-encoding" && name != "transfer-encoding")
            continue;
        for (const QByteArray &coding : BodyDecoder::codings(line.mid(colon + 1))) {
            if (coding != "identity")
                out.append(coding);
        }
    }
    return out;
}

} // namespace

QByteArray text(bool designRequest, const QList<QByteArray> &responseLines,
                const BodyDecoder &body) {
    if (designRequest) {
        const QList<QByteArray> names = codings(responseLines);
        if (names.isEmpty())
            return {};
        return "Not decoded (" + ControlEscape::escaped(names.join(", ")) +
               "): the design request reads the reply as sent and decodes nothing. Choose a "
               "browser or crawler request (Command > Request As) to see the body decoded.";
    }
    const QList<QByteArray> left = body.notDecoded();
    if (!left.isEmpty())
        return "Not decoded: the content coding " + ControlEscape::escaped(left.join(", ")) +
               " is not one this program undoes (gzip, deflate, br); the pane shows the bytes as "
               "received.";
    if (!body.stopNote().isEmpty())
        return body.stopNote() + ". The decoded view ends there, after " +
               DigitGroups::grouped(body.decodedBytes()) + " decoded bytes of the " +
               DigitGroups::grouped(body.encodedBytes()) + " received.";
    return {};
}

} // namespace DecodedNote
