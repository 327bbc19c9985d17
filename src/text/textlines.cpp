#include "text/textlines.h"

namespace TextLines {

QList<QByteArray> split(const QByteArray &text) {
    QList<QByteArray> lines;
    const char *data = text.constData();
    const qsizetype size = text.size();
    lines.reserve(text.count('\n') + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c > '\r' || (c != '\r' && c != '\n'))
            continue;
        lines.append(QByteArray(data + start, i - start));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(QByteArray(data + start, size - start));
    return lines;
}

QByteArray join(const QList<QByteArray> &lines, const QByteArray &lineBreak) {
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size() + lineBreak.size();
    QByteArray out;
    out.reserve(total);
    for (const QByteArray &line : lines) {
        out.append(line);
        out.append(lineBreak);
    }
    return out;
}

QByteArray lineForm(const QList<QByteArray> &lines) {
    return join(lines, QByteArrayLiteral("\r\n"));
}

bool hasCarriageReturnBreak(const QByteArray &text) {
    return text.contains('\r');
}

} // namespace TextLines
