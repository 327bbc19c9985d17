// libFuzzer target for the response reader and the header rules. The input's first byte picks
// a cut; the reader must yield the same lines and document bytes for the whole input, for the
// input cut into reads at that stride, and for the input fed one byte at a time.
#include "http/httprules.h"
#include "http/responsereader.h"

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray readAll(const QByteArray &input, qsizetype stride) {
    ResponseReader reader;
    QByteArray out;
    for (qsizetype start = 0; start < input.size(); start += stride) {
        const char *read = input.constData() + start;
        const qsizetype readSize = qMin(stride, input.size() - start);
        qsizetype offset = 0;
        for (;;) {
            qsizetype used = 0;
            const auto event = reader.next(read + offset, readSize - offset, &used);
            if (used < 0 || offset + used > readSize)
                std::abort();
            offset += used;
            switch (event) {
            case ResponseReader::Event::None:
                if (offset != readSize)
                    std::abort();
                break;
            case ResponseReader::Event::Line: {
                const QByteArray &line = reader.line();
                if (line.isEmpty() || line.contains('\n') ||
                    line.size() > ResponseReader::maxLineLength + 1)
                    std::abort();
                out += "\x01" + line + "\x02";
                const HttpRules::HeaderLine h = HttpRules::readHeaderLine(line);
                if (h.kind == HttpRules::HeaderLine::Kind::Location) {
                    HttpRules::Relocation r;
                    HttpRules::relocate({"host", 80, "/"}, h.value, &r);
                }
                HttpRules::documentName(line);
                break;
            }
            case ResponseReader::Event::HeaderEnd:
                out += reader.headerless() ? "\x03" : "\x04";
                break;
            case ResponseReader::Event::Document:
                if (reader.documentSize() < 1 || reader.documentSize() > ResponseReader::maxPiece)
                    std::abort();
                out.append(reader.documentData(), reader.documentSize());
                break;
            case ResponseReader::Event::LineTooLong:
                out += "\x05";
                break;
            }
            if (event == ResponseReader::Event::None)
                break;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const qsizetype stride = 1 + data[0] % 97;
    const QByteArray input(reinterpret_cast<const char *>(data + 1),
                           static_cast<qsizetype>(size - 1));
    const QByteArray whole = readAll(input, input.size() + 1);
    if (readAll(input, stride) != whole)
        std::abort();
    if (input.size() < 4096 && readAll(input, 1) != whole)
        std::abort();
    return 0;
}
