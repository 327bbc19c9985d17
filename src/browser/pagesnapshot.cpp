#include "browser/pagesnapshot.h"

#include <cstring>

QString PageSnapshot::script() {
    // Only HTML elements count: in an HTML document the lower-case tag name also finds SVG's and
    // MathML's elements of that name (an SVG link's href is an object, not an address). String(x)
    // guards against a property that is still not a string.
    return QStringLiteral(R"JS((function () {
  var byTag = Document.prototype.getElementsByTagName;
  var hasAttr = Element.prototype.hasAttribute;
  var call = Function.prototype.call;
  var stringify = JSON.stringify;
  var toStr = String;
  var doc = document;
  var html = 'http://www.w3.org/1999/xhtml';
  if (!doc) return null;
  function read(tag, a, b) {
    var list = call.call(byTag, doc, tag);
    var n = list.length;
    var out = new Array(n * (b ? 2 : 1));
    var k = 0;
    for (var i = 0; i < n; i++) {
      var el = list[i];
      if (el.namespaceURI !== html) continue;
      var v = el[a];
      out[k++] = v == null ? '' : toStr(v);
      if (b) { var w = el[b]; out[k++] = w == null ? '' : toStr(w); }
    }
    out.length = k;
    return out;
  }
  function hasAlt() {
    var list = call.call(byTag, doc, 'img');
    var n = list.length;
    var out = new Array(n);
    var k = 0;
    for (var i = 0; i < n; i++) {
      var el = list[i];
      if (el.namespaceURI !== html) continue;
      out[k++] = call.call(hasAttr, el, 'alt') ? '1' : '';
    }
    out.length = k;
    return out;
  }
  return stringify({a: read('a', 'href'), img: read('img', 'src', 'alt'),
                    meta: read('meta', 'name', 'content'), link: read('link', 'href'),
                    imgAlt: hasAlt()});
})())JS");
}

namespace {

// A reader for the one shape the script returns: an object whose members are arrays of strings.
// It works on the UTF-8 form of the result and copies unescaped runs as they are, which is several
// times faster than a general JSON reader on results of many megabytes.
class SnapshotReader final {
public:
    explicit SnapshotReader(const QByteArray &json)
        : m_p(json.constData()), m_end(json.constData() + json.size()) {}

    bool read(PageSnapshot &s) {
        QList<QByteArray> a, img, meta, link, imgAlt;
        bool seen[5] = {false, false, false, false, false};
        if (!expect('{'))
            return false;
        if (!peek('}')) {
            do {
                QByteArray key;
                if (!readString(key) || !expect(':'))
                    return false;
                QList<QByteArray> *target = nullptr;
                int index = 0;
                if (key == "a")
                    target = &a, index = 0;
                else if (key == "img")
                    target = &img, index = 1;
                else if (key == "meta")
                    target = &meta, index = 2;
                else if (key == "link")
                    target = &link, index = 3;
                else if (key == "imgAlt")
                    target = &imgAlt, index = 4;
                QList<QByteArray> ignored;
                if (!readArray(target ? *target : ignored))
                    return false;
                if (target)
                    seen[index] = true;
            } while (accept(','));
        }
        if (!expect('}') || !(seen[0] && seen[1] && seen[2] && seen[3]))
            return false;
        skipSpace();
        if (m_p != m_end || img.size() % 2 != 0 || meta.size() % 2 != 0)
            return false;
        // The presence list is optional; when given it must match the images one to one.
        if (seen[4] && imgAlt.size() != img.size() / 2)
            return false;
        s.imageHasAlt.reserve(imgAlt.size());
        for (const QByteArray &present : imgAlt)
            s.imageHasAlt.append(!present.isEmpty());
        s.anchorHrefs = std::move(a);
        s.linkHrefs = std::move(link);
        s.images.reserve(img.size() / 2);
        for (qsizetype i = 0; i < img.size(); i += 2)
            s.images.append({img.at(i), img.at(i + 1)});
        s.metas.reserve(meta.size() / 2);
        for (qsizetype i = 0; i < meta.size(); i += 2)
            s.metas.append({meta.at(i), meta.at(i + 1)});
        return true;
    }

private:
    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool peek(char c) {
        skipSpace();
        return m_p != m_end && *m_p == c;
    }
    bool accept(char c) {
        if (!peek(c))
            return false;
        ++m_p;
        return true;
    }
    bool expect(char c) { return accept(c); }

    bool readArray(QList<QByteArray> &out) {
        if (!expect('['))
            return false;
        if (accept(']'))
            return true;
        do {
            QByteArray value;
            if (!readString(value))
                return false;
            out.append(std::move(value));
        } while (accept(','));
        return expect(']');
    }

    bool hex4(unsigned &out) {
        if (m_end - m_p < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    static void appendUtf8(QByteArray &out, unsigned cp) {
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }

    bool readString(QByteArray &out) {
        if (!expect('"'))
            return false;
        // Most values hold no escape: one allocation for the whole value.
        const char *close = static_cast<const char *>(std::memchr(m_p, '"', size_t(m_end - m_p)));
        if (close && !std::memchr(m_p, '\\', size_t(close - m_p))) {
            out = QByteArray(m_p, close - m_p);
            m_p = close + 1;
            return true;
        }
        const char *run = m_p;
        while (m_p != m_end) {
            const char c = *m_p;
            if (c == '"') {
                out.append(run, m_p - run);
                ++m_p;
                return true;
            }
            if (c != '\\') {
                ++m_p;
                continue;
            }
            out.append(run, m_p - run);
            if (++m_p == m_end)
                return false;
            const char e = *m_p++;
            switch (e) {
            case '"':
                out.append('"');
                break;
            case '\\':
                out.append('\\');
                break;
            case '/':
                out.append('/');
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' &&
                    m_p[1] == 'u') {
                    const char *back = m_p;
                    m_p += 2;
                    unsigned low = 0;
                    if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_p = back;
                }
                // A lone surrogate has no UTF-8 form; it becomes U+FFFD, as in every other
                // conversion of the program.
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    cp = 0xFFFD;
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
            run = m_p;
        }
        return false;
    }

    const char *m_p;
    const char *m_end;
};

} // namespace

std::optional<PageSnapshot> PageSnapshot::fromJson(const QByteArray &json) {
    PageSnapshot s;
    SnapshotReader reader(json);
    if (!reader.read(s))
        return std::nullopt;
    return s;
}
