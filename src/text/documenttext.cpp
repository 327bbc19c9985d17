/*
 * Converts text between the view's LF-joined form, file bytes and the clipboard. viewText, lines
 * and toClipboard build on TextLines, while viewTextOf and fileBytes do the same work in one pass
 * over a buffer and must keep giving the same results. A break at the end of view text means one
 * more, empty line, which is why the last break is added or removed with care throughout.
 */
#include "text/documenttext.h"

#include "text/asciicase.h"
#include "text/textlines.h"

#include <algorithm>
#include <cstring>

namespace DocumentText {

QByteArray viewText(const QList<QByteArray> &lines) {
    QByteArray text = TextLines::join(lines, QByteArrayLiteral("\n"));
    // join also ends the last line with a break, which the view's form does not have.
    text.chop(1);
    return text;
}

QByteArray viewTextOf(QByteArray text) {
    if (text.isEmpty())
        return text;
    // Reading runs ahead of writing, so both walk the same buffer.
    char *to = text.data();
    // data() has detached the buffer if it was shared, so the reading pointers must be taken after
    // that call.
    const char *from = to;
    const char *const end = from + text.size();
    while (from < end) {
        const char c = *from++;
        if (c == '\r') {
            *to++ = '\n';
            if (from < end && *from == '\n')
                ++from;
        } else {
            *to++ = c;
        }
    }
    qsizetype size = to - text.constData();
    // Only one break is dropped: "a\n\n" becomes "a\n", which still holds an empty second line.
    if (size > 0 && text.at(size - 1) == '\n')
        --size;
    text.truncate(size);
    return text;
}

QList<QByteArray> lines(const QByteArray &viewText) {
    if (viewText.isEmpty())
        return {};
    QList<QByteArray> out = TextLines::split(viewText);
    // A break at the very end is followed by an empty line the user can see and type in.
    if (viewText.endsWith('\n') || viewText.endsWith('\r'))
        out.append(QByteArray());
    return out;
}

QByteArray fileBytes(const QByteArray &viewText, const QByteArray &lineBreak) {
    if (viewText.isEmpty())
        return {};
    const char *const data = viewText.constData();
    // A CR LF is counted twice, so this is an upper bound that the final truncate corrects; the
    // extra 1 is the break after the last line.
    const qsizetype breaks =
        std::count_if(data, data + viewText.size(), [](char c) { return c == '\n' || c == '\r'; }) +
        1;
    QByteArray out(viewText.size() + breaks * lineBreak.size(), Qt::Uninitialized);
    char *to = out.data();
    const char *from = viewText.constData();
    const char *const end = from + viewText.size();
    const auto putBreak = [&to, &lineBreak] {
        std::memcpy(to, lineBreak.constData(), size_t(lineBreak.size()));
        to += lineBreak.size();
    };
    while (from < end) {
        // Lines are long runs between breaks: copy each run whole.
        const char *stop = static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
        if (!stop)
            stop = end;
        // Looking for a CR only before the LF just found makes `stop` the earlier of the two.
        if (const void *cr = std::memchr(from, '\r', size_t(stop - from)))
            stop = static_cast<const char *>(cr);
        std::memcpy(to, from, size_t(stop - from));
        to += stop - from;
        if (stop == end)
            break;
        putBreak();
        from = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
    }
    // This ends the last line, also when it is empty: with LF as the line break, "a\n" gives
    // "a\n\n".
    putBreak();
    out.truncate(to - out.constData());
    return out;
}

QByteArray toClipboard(const QByteArray &selected) {
    // The CR LF after the last line is cut off again; an empty selection has no lines and so
    // nothing to cut.
    return TextLines::join(lines(selected), QByteArrayLiteral("\r\n"))
        .chopped(selected.isEmpty() ? 0 : 2);
}

QByteArray fromClipboard(const QByteArray &text) {
    if (!text.contains('\r'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text.at(i);
        if (c == '\r') {
            out.append('\n');
            if (i + 1 < size && text.at(i + 1) == '\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

qsizetype indexOfIgnoringCase(const char *data, qsizetype size, const QByteArray &needle) {
    const qsizetype n = needle.size();
    if (n == 0)
        return 0;
    if (n > size)
        return -1;
    const QByteArray lowered = AsciiCase::lower(needle);
    const char first = lowered.at(0);
    const char firstUpper = AsciiCase::upperByte(first);
    // The last start at which the needle still fits, which keeps data[i + k] inside the data.
    const qsizetype last = size - n;
    for (qsizetype i = 0; i <= last; ++i) {
        const char c = data[i];
        // Comparing with both cases of the first byte passes over most positions without lowering
        // any data.
        if (c != first && c != firstUpper)
            continue;
        qsizetype k = 1;
        while (k < n && AsciiCase::lowerByte(data[i + k]) == lowered.at(k))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

} // namespace DocumentText
