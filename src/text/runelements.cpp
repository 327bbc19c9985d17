#include "text/runelements.h"

#include <algorithm>

namespace {

bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Elements whose text the engine writes out as it is (or, for title and textarea, with every '<'
// escaped, so that skipping it is as good).
bool isRawText(QByteArrayView name) {
    static const char *const names[] = {"script", "style",   "textarea", "title",    "xmp",
                                        "iframe", "noembed", "noframes", "noscript", "plaintext"};
    return std::any_of(std::begin(names), std::end(names),
                       [name](const char *n) { return sameName(name, QByteArrayView(n)); });
}

// From a tag's '<' on, the position past its '>' (the end of the text when it has none): quoted
// attribute values may hold '>'.
qsizetype tagEnd(QByteArrayView text, qsizetype from) {
    const qsizetype n = text.size();
    char quote = 0;
    for (qsizetype i = from + 1; i < n; ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            // Only a value is quoted: after '='.
            qsizetype j = i - 1;
            while (j > from && isSpace(text[j]))
                --j;
            if (text[j] == '=')
                quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return n;
}

qsizetype nameEnd(QByteArrayView text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && !isSpace(text[i]) && text[i] != '/' && text[i] != '>')
        ++i;
    return i;
}

// The position of the end tag "</name" closing a raw text element from `from` on, or the end.
qsizetype rawTextEnd(QByteArrayView text, qsizetype from, QByteArrayView name) {
    for (qsizetype i = text.indexOf("</", from); i >= 0; i = text.indexOf("</", i + 2)) {
        const qsizetype end = nameEnd(text, i + 2);
        if (sameName(text.sliced(i + 2, end - i - 2), name))
            return i;
    }
    return text.size();
}

void appendUtf8(QByteArray &out, uint code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

QByteArray unescaped(QByteArrayView value) {
    static const struct {
        const char *name;
        uint code;
    } named[] = {{"amp;", '&'}, {"quot;", '"'}, {"lt;", '<'}, {"gt;", '>'}, {"nbsp;", 0xA0}};
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out.append(value[i]);
            continue;
        }
        const QByteArrayView rest = value.sliced(i + 1);
        bool done = false;
        for (const auto &n : named) {
            if (rest.startsWith(QByteArrayView(n.name))) {
                appendUtf8(out, n.code);
                i += qsizetype(qstrlen(n.name));
                done = true;
                break;
            }
        }
        if (!done && rest.startsWith('#')) {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            const qsizetype digits = hex ? 2 : 1;
            const qsizetype semi = rest.indexOf(';');
            bool ok = false;
            const uint code =
                semi > digits
                    ? rest.sliced(digits, semi - digits).toByteArray().toUInt(&ok, hex ? 16 : 10)
                    : 0;
            if (ok) {
                appendUtf8(out, code);
                i += semi + 1;
                done = true;
            }
        }
        if (!done)
            out.append('&');
    }
    return out;
}

} // namespace

QList<RunElements::Element> RunElements::find(const QList<QByteArray> &lines,
                                              const QList<int> &runs) {
    // The body after scripts: the lines not removed, one line break between two, each line's
    // start kept with the run its added line belongs to.
    QByteArray text;
    QList<qsizetype> starts;
    QList<int> lineOf;
    QList<int> runOf;
    {
        qsizetype size = 0;
        for (const QByteArray &line : lines)
            size += line.size();
        text.reserve(size);
        qsizetype next = 0;
        int run = -1;
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const char mark = line.isEmpty() ? ' ' : line.at(0);
            if (next < runs.size() && runs.at(next) == i)
                run = int(next++);
            else if (mark == ' ')
                run = -1;
            if (mark == '-')
                continue;
            if (!starts.isEmpty())
                text.append('\n');
            starts.append(text.size());
            lineOf.append(i);
            runOf.append(mark == '+' ? run : -1);
            text.append(QByteArrayView(line).sliced(std::min<qsizetype>(1, line.size())));
        }
    }

    QList<Element> out;
    int lastRun = -1;
    int element = -1; // the first start tag is the body's own
    int templates = 0;
    qsizetype lineAt = 0;
    const qsizetype n = text.size();
    for (qsizetype i = text.indexOf('<'); i >= 0 && i < n; i = text.indexOf('<', i)) {
        const QByteArrayView rest = QByteArrayView(text).sliced(i);
        if (rest.startsWith("<!--")) {
            const qsizetype end = text.indexOf("-->", i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        if (rest.startsWith("</")) {
            const qsizetype end = nameEnd(text, i + 2);
            if (templates > 0 &&
                sameName(QByteArrayView(text).sliced(i + 2, end - i - 2), "template"))
                --templates;
            i = tagEnd(text, i);
            continue;
        }
        if (rest.size() < 2 || !isAlpha(rest[1])) {
            i = rest.startsWith("<!") || rest.startsWith("<?") ? tagEnd(text, i) : i + 1;
            continue;
        }
        const qsizetype end = tagEnd(text, i);
        const qsizetype nameStop = nameEnd(text, i + 1);
        const QByteArrayView name = QByteArrayView(text).sliced(i + 1, nameStop - i - 1);
        if (templates == 0) {
            if (element >= 0) {
                while (lineAt + 1 < starts.size() && starts.at(lineAt + 1) <= i)
                    ++lineAt;
                const int run = runOf.at(lineAt);
                if (run >= 0 && run != lastRun) {
                    lastRun = run;
                    out.append({run, lineOf.at(lineAt), element, text.sliced(i, end - i)});
                }
            }
            ++element;
        }
        if (sameName(name, "template"))
            ++templates;
        i = isRawText(name) ? rawTextEnd(text, end, name) : end;
    }
    return out;
}

std::optional<RunElements::Tag> RunElements::parseStartTag(QByteArrayView tag) {
    if (tag.size() < 3 || tag[0] != '<' || !isAlpha(tag[1]) || !tag.endsWith('>'))
        return std::nullopt;
    Tag out;
    const qsizetype n = tag.size() - 1; // the closing '>'
    qsizetype i = nameEnd(tag, 1);
    if (i > n)
        return std::nullopt;
    out.name = tag.sliced(1, i - 1).toByteArray();
    while (true) {
        while (i < n && (isSpace(tag[i]) || tag[i] == '/'))
            ++i;
        if (i >= n)
            break;
        qsizetype j = i;
        while (j < n && !isSpace(tag[j]) && tag[j] != '=' && tag[j] != '/' &&
               (j == i || tag[j] != '"'))
            ++j;
        QByteArray attribute = tag.sliced(i, j - i).toByteArray();
        QByteArray value;
        i = j;
        while (i < n && isSpace(tag[i]))
            ++i;
        if (i < n && tag[i] == '=') {
            ++i;
            while (i < n && isSpace(tag[i]))
                ++i;
            if (i < n && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i];
                const qsizetype close = tag.indexOf(quote, i + 1);
                if (close < 0 || close > n)
                    return std::nullopt;
                value = unescaped(tag.sliced(i + 1, close - i - 1));
                i = close + 1;
            } else {
                qsizetype k = i;
                while (k < n && !isSpace(tag[k]))
                    ++k;
                value = unescaped(tag.sliced(i, k - i));
                i = k;
            }
        }
        out.attributes.append({std::move(attribute), std::move(value)});
    }
    return out;
}
