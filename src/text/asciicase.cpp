#include "text/asciicase.h"

namespace AsciiCase {

bool equalIgnoringCase(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lowerByte(a[i]) != lowerByte(b[i]))
            return false;
    }
    return true;
}

QByteArray lower(const QByteArray &text) {
    QByteArray out(text);
    for (char &c : out)
        c = lowerByte(c);
    return out;
}

} // namespace AsciiCase
