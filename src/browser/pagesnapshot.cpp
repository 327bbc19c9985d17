#include "browser/pagesnapshot.h"

#include "browser/elementkinds.h"

#include <cstring>

QString PageSnapshot::script(Look look) {
    // Only HTML elements count: in an HTML document the lower-case tag name also finds SVG's and
    // MathML's elements of that name (an SVG link's href is an object, not an address). String(x)
    // guards against a property that is still not a string. The records ("el") are read in one
    // pass over a selector in document order, 15 strings per element (see ElementRecord).
    return QStringLiteral(R"JS((function () {
  var byTag = Document.prototype.getElementsByTagName;
  var hasAttr = Element.prototype.hasAttribute;
  var getAttr = Element.prototype.getAttribute;
  var select = Document.prototype.querySelectorAll;
  var byId = Document.prototype.getElementById;
  var imagesIn = Element.prototype.getElementsByTagName;
  var getter = function (proto, name) { return Object.getOwnPropertyDescriptor(proto, name).get; };
  var parentOf = getter(Node.prototype, 'parentElement');
  var textOf = getter(Node.prototype, 'textContent');
  var nameOf = getter(Element.prototype, 'localName');
  var attrsOf = getter(Element.prototype, 'attributes');
  var call = Function.prototype.call;
  var stringify = JSON.stringify;
  var toStr = String;
  var doc = document;
  var html = 'http://www.w3.org/1999/xhtml';
  var maxRecords = %1, maxText = %2, lookForScripts = %3;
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
  function cut(v) {
    var s = v == null ? '' : toStr(v);
    if (s.length <= maxText) return s;
    var n = maxText, c = s.charCodeAt(n - 1);
    if (c >= 0xD800 && c <= 0xDBFF) n--;
    return s.substring(0, n);
  }
  function fold(v) {
    var s = v == null ? '' : toStr(v);
    if (s.length > 4 * maxText) s = s.substring(0, 4 * maxText);
    return cut(s.replace(/\s+/g, ' ').trim());
  }
  function attr(el, name) {
    var v = call.call(getAttr, el, name);
    return v == null ? '' : toStr(v);
  }
  function hiddenUp(el) {
    for (var e = el; e; e = call.call(parentOf, e))
      if (attr(e, 'aria-hidden').trim().toLowerCase() === 'true') return true;
    return false;
  }
  function linkOf(el) {
    for (var e = call.call(parentOf, el); e; e = call.call(parentOf, e))
      if (e.namespaceURI === html && call.call(nameOf, e) === 'a' && call.call(hasAttr, e, 'href'))
        return e;
    return null;
  }
  function labelled(el) {
    var ids = attr(el, 'aria-labelledby').trim();
    if (!ids) return '';
    var parts = ids.split(/\s+/), out = '';
    for (var i = 0; i < parts.length && out.length < maxText; i++) {
      var target = call.call(byId, doc, parts[i]);
      var t = target ? fold(call.call(textOf, target)) : '';
      if (t) out = out ? out + ' ' + t : t;
    }
    return cut(out);
  }
  function records() {
    var list = call.call(select, doc, 'a,area,img,input,link,meta,[role]');
    var n = list.length;
    var out = new Array(15 * (n < maxRecords ? n : maxRecords));
    var k = 0, count = 0, over = false;
    // The images' records by element, for the alt-text run that follows in this world.
    var images = new WeakMap();
    for (var i = 0; i < n; i++) {
      var el = list[i];
      var tag = call.call(nameOf, el), kind = '';
      if (el.namespaceURI === html) {
        if (tag === 'a' || tag === 'area' || tag === 'img' || tag === 'link' || tag === 'meta')
          kind = tag;
        else if (tag === 'input' && toStr(el.type).toLowerCase() === 'image')
          kind = 'input';
      }
      if (!kind && attr(el, 'role').trim().toLowerCase().split(/\s+/)[0] === 'img')
        kind = 'roleimg';
      if (!kind) continue;
      if (count === maxRecords) { over = true; break; }
      count++;
      if (kind === 'img' || kind === 'input' || kind === 'roleimg' || kind === 'area')
        images.set(el, count - 1);
      var value = '', written = '', text = '', flags = '', size = '', linkText = '';
      var rel = '', equiv = '', property = '', content = '';
      if (kind === 'meta') {
        rel = cut(el.name); equiv = cut(attr(el, 'http-equiv'));
        property = cut(attr(el, 'property')); content = cut(el.content);
      } else if (kind === 'link') {
        value = toStr(el.href); written = attr(el, 'href'); rel = cut(attr(el, 'rel'));
      } else if (kind === 'roleimg') {
        written = tag;
      } else if (kind === 'a') {
        value = toStr(el.href); written = attr(el, 'href'); text = fold(call.call(textOf, el));
      } else {
        value = toStr(kind === 'area' ? el.href : el.src);
        written = attr(el, kind === 'area' ? 'href' : 'src');
        if (call.call(hasAttr, el, 'alt')) { flags += 'a'; text = cut(attr(el, 'alt')); }
        if (kind === 'img') {
          size = toStr(el.width) + 'x' + toStr(el.height);
          var link = linkOf(el);
          if (link) {
            flags += 'l';
            linkText = fold(call.call(textOf, link));
            if (!linkText && call.call(imagesIn, link, 'img').length === 1) flags += 'o';
          }
        }
      }
      // What names an image is read for the kinds the alt-text triage covers only.
      var role = '', label = '', labelledBy = '', title = '';
      if (kind === 'img' || kind === 'input' || kind === 'roleimg' || kind === 'area') {
        if (hiddenUp(el)) flags += 'h';
        role = cut(attr(el, 'role')); label = cut(attr(el, 'aria-label'));
        labelledBy = labelled(el); title = cut(attr(el, 'title'));
      }
      out[k++] = kind; out[k++] = value; out[k++] = written; out[k++] = text;
      out[k++] = flags; out[k++] = role; out[k++] = label; out[k++] = labelledBy;
      out[k++] = title; out[k++] = size; out[k++] = linkText; out[k++] = rel; out[k++] = equiv;
      out[k++] = property; out[k++] = content;
    }
    out.length = k;
    window.__vantorelRecords = images;
    return {el: out, over: over};
  }
  // A document as served ran no script of its own when it holds no script element, no
  // event-handler attribute and no javascript: address.
  function scriptSigns() {
    if (call.call(byTag, doc, 'script').length) return true;
    var all = call.call(byTag, doc, '*');
    for (var i = 0; i < all.length; i++) {
      var attrs = call.call(attrsOf, all[i]);
      for (var j = 0; j < attrs.length; j++) {
        var a = attrs[j];
        if (toStr(a.name).substring(0, 2).toLowerCase() === 'on') return true;
        if (/^[\u0000-\u0020]*javascript:/i.test(toStr(a.value))) return true;
      }
    }
    return false;
  }
  var r = records();
  var result = {a: read('a', 'href'), img: read('img', 'src', 'alt'),
                meta: read('meta', 'name', 'content'), link: read('link', 'href'),
                imgAlt: hasAlt(), el: r.el, elCut: r.over ? ['1'] : []};
  if (lookForScripts) result.sig = [scriptSigns() ? '1' : ''];
  return stringify(result);
})())JS")
        .arg(maxRecords)
        .arg(maxRecordText)
        .arg(look == Look::ScriptSigns ? QStringLiteral("true") : QStringLiteral("false"));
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
        QList<QByteArray> a, img, meta, link, imgAlt, el, elCut, sig;
        struct Member final {
            const char *key;
            QList<QByteArray> *values;
            bool seen;
        };
        Member members[] = {{"a", &a, false},           {"img", &img, false},
                            {"meta", &meta, false},     {"link", &link, false},
                            {"imgAlt", &imgAlt, false}, {"el", &el, false},
                            {"elCut", &elCut, false},   {"sig", &sig, false}};
        if (!expect('{'))
            return false;
        if (!peek('}')) {
            do {
                QByteArray key;
                if (!readString(key) || !expect(':'))
                    return false;
                Member *target = nullptr;
                for (Member &m : members) {
                    if (key == m.key)
                        target = &m;
                }
                QList<QByteArray> ignored;
                if (!readArray(target ? *target->values : ignored))
                    return false;
                if (target)
                    target->seen = true;
            } while (accept(','));
        }
        if (!expect('}') ||
            !(members[0].seen && members[1].seen && members[2].seen && members[3].seen))
            return false;
        skipSpace();
        if (m_p != m_end || img.size() % 2 != 0 || meta.size() % 2 != 0 ||
            el.size() % recordFields != 0)
            return false;
        // The presence list is optional; when given it must match the images one to one.
        if (members[4].seen && imgAlt.size() != img.size() / 2)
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
        if (!readRecords(el, s.records))
            return false;
        s.recordsCut = !elCut.isEmpty();
        if (members[7].seen)
            s.scripts =
                sig.value(0).isEmpty() ? PageSnapshot::Scripts::None : PageSnapshot::Scripts::Some;
        return true;
    }

private:
    static constexpr qsizetype recordFields = 15;

    static bool readRecords(QList<QByteArray> &fields, ElementRecords &out) {
        using Kind = ElementRecord::Kind;
        out.reserve(fields.size() / recordFields);
        for (qsizetype i = 0; i < fields.size(); i += recordFields) {
            QByteArray *f = fields.data() + i;
            ElementRecord r;
            const ElementKind *kind = ElementKinds::fromScriptName(f[0]);
            if (!kind)
                return false;
            r.kind = kind->kind;
            r.index = int(out.size());
            r.value = std::move(f[1]);
            r.written = std::move(f[2]);
            r.text = std::move(f[3]);
            r.hasAlt = f[4].contains('a');
            r.inLink = f[4].contains('l');
            r.onlyInLink = f[4].contains('o');
            r.hidden = f[4].contains('h');
            r.role = std::move(f[5]);
            r.ariaLabel = std::move(f[6]);
            r.labelledBy = std::move(f[7]);
            r.title = std::move(f[8]);
            r.size = std::move(f[9]);
            r.linkText = std::move(f[10]);
            r.rel = std::move(f[11]);
            r.httpEquiv = std::move(f[12]);
            r.property = std::move(f[13]);
            r.content = std::move(f[14]);
            if (r.kind == Kind::Meta)
                r.value = ElementRecord::metaForm(r);
            out.append(std::move(r));
        }
        return true;
    }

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

bool PageSnapshot::sameElements(const ElementRecords &a, const ElementRecords &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const ElementRecord &x = a.at(i);
        const ElementRecord &y = b.at(i);
        if (x.kind != y.kind || x.value != y.value || x.text != y.text || x.hasAlt != y.hasAlt)
            return false;
    }
    return true;
}
