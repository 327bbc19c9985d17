/*
 * Settles which of two character sets a document is in and converts between its bytes and Unicode
 * text. decide takes the first label that fromLabel knows, from the Content-Type and then from the
 * META elements, and otherwise checks the whole document as UTF-8. Both label searches look
 * through a lowered copy and let valueAfterName read what follows "charset". decode and encode
 * share highControls, one indexing it by byte and the other searching it by character. Nothing is
 * kept between calls.
 */
#include "text/charset.h"

#include "text/asciicase.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Charset {

namespace {

// Windows-1252's meaning of 0x80-0x9F; 0 where a byte is unassigned.
constexpr char16_t highControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Only the view shrinks; no bytes are copied, so the result lives no longer than the caller's
// buffer.
QByteArrayView trimmed(QByteArrayView v) {
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

// The value that follows "charset" at `at`: "=", optional blanks and quotes, up to a delimiter.
QByteArray valueAfterName(QByteArrayView text, qsizetype at) {
    qsizetype i = at;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    // The word "charset" without "=" after it declares nothing and gives an empty value.
    if (i >= text.size() || text.at(i) != '=')
        return {};
    ++i;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    // While `quote` stays 0, a NUL byte also ends the value.
    char quote = 0;
    if (i < text.size() && (text.at(i) == '"' || text.at(i) == '\''))
        quote = text.at(i++);
    const qsizetype start = i;
    while (i < text.size()) {
        const char c = text.at(i);
        // Either quote ends the value, even one that did not open it: in content="text/html;
        // charset=utf-8" the value starts unquoted and stops at the attribute's closing quote.
        if (c == quote || c == ';' || c == '>' || c == '/' || c == '"' || c == '\'' || isBlank(c))
            break;
        ++i;
    }
    return text.sliced(start, i - start).toByteArray();
}

} // namespace

std::optional<Set> fromLabel(QByteArrayView label) {
    const QByteArray name = AsciiCase::lower(trimmed(label).toByteArray());
    static const char *const utf8[] = {"utf-8", "utf8", "unicode-1-1-utf-8"};
    static const char *const windows1252[] = {
        "windows-1252", "cp1252",          "x-cp1252", "iso-8859-1", "iso8859-1",     "iso88591",
        "iso_8859-1",   "latin1",          "l1",       "iso-ir-100", "csisolatin1",   "cp819",
        "ibm819",       "iso_8859-1:1987", "us-ascii", "ascii",      "ansi_x3.4-1968"};
    for (const char *n : utf8)
        if (name == n)
            return Set::Utf8;
    for (const char *n : windows1252)
        if (name == n)
            return Set::Windows1252;
    return std::nullopt;
}

QByteArray labelOfContentType(QByteArrayView contentType) {
    const QByteArray lowered = AsciiCase::lower(contentType.toByteArray());
    // The search starts at the first semicolon, so the media type itself is never taken for a
    // parameter. In "text/html; charset=ISO-8859-1" the semicolon is at 9, the name at 11 and
    // valueAfterName starts at 18.
    qsizetype from = lowered.indexOf(';');
    while (from >= 0) {
        qsizetype i = from + 1;
        while (i < lowered.size() && isBlank(lowered.at(i)))
            ++i;
        if (lowered.mid(i, 7) == "charset")
            return valueAfterName(QByteArrayView(contentType), i + 7);
        from = lowered.indexOf(';', i);
    }
    return {};
}

QByteArray labelOfMeta(QByteArrayView document) {
    const QByteArray head =
        AsciiCase::lower(document.first(std::min(document.size(), metaWindow)).toByteArray());
    qsizetype meta = head.indexOf("<meta");
    while (meta >= 0) {
        qsizetype end = head.indexOf('>', meta);
        // An element without ">" inside the window is searched up to the window's end.
        if (end < 0)
            end = head.size();
        const QByteArrayView element = QByteArrayView(head).sliced(meta, end - meta);
        const qsizetype name = element.indexOf("charset");
        if (name >= 0) {
            const QByteArray value = valueAfterName(element, name + 7);
            // An element whose "charset" has no value does not end the search; a later META may
            // still declare one.
            if (!value.isEmpty())
                return value;
        }
        meta = head.indexOf("<meta", end);
    }
    return {};
}

qsizetype validUtf8Prefix(QByteArrayView bytes, bool *invalid) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    // `i` moves only past whole sequences, so whenever this runs it is the length of the valid
    // prefix, even in the middle of checking a sequence.
    const auto stop = [&](bool fault) {
        if (invalid)
            *invalid = fault;
        return i;
    };
    while (i < size) {
        // Runs of ASCII are checked eight bytes at a time.
        while (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            // The mask picks the top bit of each of the eight bytes, so the test holds for either
            // byte order. A word with a non-ASCII byte is left to the bytewise code below.
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // Only the second byte's range depends on the lead byte. The narrower limits refuse
        // overlong forms (after E0 and F0), surrogates (after ED) and values above U+10FFFF (after
        // F4).
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence.
            return stop(true);
        }
        for (int k = 1; k < length; ++k) {
            // The end is tested before each byte, after the earlier ones have passed: E2 82 at the
            // end is merely cut short, while E2 41 is a fault.
            if (i + k >= size)
                return stop(false);
            const unsigned char t = p[i + k];
            if (k == 1 ? (t < low || t > high) : (t < 0x80 || t > 0xBF))
                return stop(true);
        }
        i += length;
    }
    return stop(false);
}

bool isValidUtf8(QByteArrayView bytes) {
    // A sequence cut short at the end also makes the prefix shorter, so it counts as invalid here.
    return validUtf8Prefix(bytes) == bytes.size();
}

Set decide(QByteArrayView contentType, QByteArrayView document) {
    // A missing label is empty and matches no name, so it falls through just as an unknown one
    // does. A known label wins without a look at whether the bytes fit it.
    if (const auto declared = fromLabel(labelOfContentType(contentType)))
        return *declared;
    if (const auto declared = fromLabel(labelOfMeta(document)))
        return *declared;
    return isValidUtf8(document) ? Set::Utf8 : Set::Windows1252;
}

QString decode(QByteArrayView bytes, Set set) {
    if (set == Set::Utf8)
        return QString::fromUtf8(bytes);
    // Each byte becomes exactly one UTF-16 unit, so the size is final and the loop fills every
    // uninitialized unit.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        // 0x80 gives U+20AC; 0x81 has a 0 in the table and so stays U+0081.
        const char16_t mapped = c >= 0x80 && c < 0xA0 ? highControls[c - 0x80] : 0;
        *to++ = QChar(mapped ? mapped : char16_t(c));
    }
    return out;
}

QByteArray encode(QStringView text, Set set) {
    if (set == Set::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // In these two ranges the byte equals the code point. U+0000 leaves here too, before the
        // search below could match it with an unassigned entry.
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out.append(char(c));
            continue;
        }
        const char16_t *const found =
            std::find(std::begin(highControls), std::end(highControls), c);
        if (c != 0 && found != std::end(highControls)) {
            // The position in the table gives the byte back: U+2019 is at index 18, so it becomes
            // 0x92.
            out.append(char(0x80 + (found - highControls)));
            continue;
        }
        // Unassigned bytes decoded as C1 controls go back to themselves.
        if (c >= 0x80 && c < 0xA0 && highControls[c - 0x80] == 0) {
            out.append(char(c));
            continue;
        }
        char32_t code = c;
        // A surrogate pair is joined and its second half skipped, so U+1F600 gives one reference,
        // "&#128512;". A lone surrogate is written with its own number.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i).unicode());
        out.append("&#" + QByteArray::number(quint32(code)) + ';');
    }
    return out;
}

} // namespace Charset
