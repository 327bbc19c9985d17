/*
 * Copies text byte by byte and writes control characters as visible \xHH escapes; the two public
 * functions differ only in the byte they let escapedKeeping pass.
 */
#include "text/controlescape.h"

namespace ControlEscape {

namespace {

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

constexpr unsigned char tab = 0x09;

void appendHex(QByteArray &out, unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 0xf];
}

// `kept` is an int so that -1 can equal no byte value.
QByteArray escapedKeeping(const QByteArray &text, int kept) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text.at(i));
        if (isControl(c) && c != kept) {
            appendHex(out, c);
            continue;
        }
        // A C1 control takes two bytes, so both are judged together. Any other pair, such as C2
        // A9, passes unchanged.
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text.at(i + 1));
            if (next >= 0x80 && next <= 0x9f) {
                appendHex(out, c);
                appendHex(out, next);
                ++i;
                continue;
            }
        }
        out += char(c);
    }
    return out;
}

} // namespace

QByteArray escaped(const QByteArray &text) {
    return escapedKeeping(text, -1);
}

QByteArray escapedField(const QByteArray &text) {
    return escapedKeeping(text, tab);
}

} // namespace ControlEscape
