/*
 * Builds the JavaScript sources that are evaluated in a page to read it, watch it or act on it;
 * the functions here only fill in text and run nothing themselves. Some scripts work together
 * through properties they leave on window, so they must run in the same world and in order. The
 * watcher goes in before the parser starts and leaves __vantorelWatch; the snapshot flushes and
 * reads it, then leaves its image elements with their record numbers in __vantorelRecords; the axe
 * run uses that map to tie its results to records.
 */
#include "browser/pagescripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace PageScripts {

// Gives the markup of the body with its own tags, or null when the document has no body yet. The
// null keeps that case apart from an empty body, which still yields its tags. In a frameset
// document, document.body is the frameset, so its markup comes back instead.
QString bodyMarkup() {
    // The function is called at once, so the value of the evaluation is what it returns and the
    // page gains no global named b.
    return QStringLiteral(
        "(function () { var b = document.body; return b ? b.outerHTML : null; })()");
}

// The answer and the kept elements stay parallel to the places asked for. Places count the
// elements inside the body from 0, the body itself not included: asking for [0,5] in a body of
// three elements gives the first element's name and attributes, then null. Both arguments go into
// the source as they are, so indexes must be an array literal of numbers and keep a valid property
// name. The elements stay in window[keep], where a later script in the same world can reach them
// without a new search.
QString bodyElements(const QString &indexes, const QString &keep) {
    // One pass of a single collection: the engine's collection cache makes places asked in
    // ascending order cheap. HTML elements are written out by their local name, others by their
    // qualified one (SVG's viewBox keeps its case).
    return QStringLiteral(
               "(function (ix) { var b = document.body;"
               " var all = b ? b.getElementsByTagName('*') : [];"
               " var kept = new Array(ix.length), out = new Array(ix.length);"
               " for (var i = 0; i < ix.length; i++) {"
               "  var e = all[ix[i]] || null; kept[i] = e; out[i] = null;"
               "  if (!e) continue;"
               "  var a = [];"
               "  for (var j = 0; j < e.attributes.length; j++)"
               "   a.push([e.attributes[j].name, e.attributes[j].value]);"
               "  out[i] = [e.namespaceURI === 'http://www.w3.org/1999/xhtml' ? e.localName"
               "   : e.tagName, a]; }"
               " window.%2 = kept; return out; })(%1)")
        .arg(indexes, keep);
}

// A sheet adopted before the parser starts hides the whole document, so the engine builds no
// boxes; it is no node of the document (nor in document.styleSheets). A document that refuses it
// is read all the same.
QString noLayout() {
    // replaceSync() fills the sheet before it is adopted, so the rule holds from the moment of the
    // assignment, and !important lets it win over the page's ordinary display rules. The
    // assignment replaces the whole list of adopted sheets, which is another reason to run it
    // before the page has any of its own. With no boxes, getClientRects() is empty for the
    // elements, so revealAddress() finds nothing to show in such a document, and the image sizes
    // snapshot() reads are not those of a layout.
    return QStringLiteral("(function () { try { var s = new CSSStyleSheet(); "
                          "s.replaceSync('html { display: none !important; }'); "
                          "document.adoptedStyleSheets = [s]; } catch (e) {} })()");
}

// Scrolls to the first rendered element with this address, selects it and gives true, or gives
// false when there is none. The address may be the resolved one or the one written in the
// attribute, and must match exactly: on a page at /a/, a link written b.html is found by b.html or
// by its full address, but not by a/b.html. Elements without boxes are passed over, so a copy in a
// closed menu does not hide a visible one further down.
QString revealAddress(const QString &address) {
    // JSON text serves as the JavaScript literal, which escapes quotes, backslashes and control
    // characters in the address. QJsonDocument takes only an array or an object at the top, so the
    // address travels as the single entry of an array, and the script's last line takes it out
    // again with [0].
    const QString wanted =
        QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact));
    // An SVG link's href is an object, not a string, so resolved stays empty there and only the
    // written attribute can match. The old selection has to be removed first, because addRange()
    // is ignored while the selection still holds a range. selectNode() takes in the element
    // itself, so an image without text can be selected too. A percent escape such as %20 in the
    // address is left alone: arg() looks for markers in the template, not in the text it inserts.
    return QStringLiteral(
               "(function (wanted) {"
               "  var all = document.querySelectorAll('a[href], area[href], img[src],"
               "      input[type=image][src], link[href], script[src], iframe[src], frame[src],"
               "      embed[src], source[src]');"
               "  for (var i = 0; i < all.length; ++i) {"
               "    var el = all[i];"
               "    var attribute = el.getAttribute('href') !== null ? 'href' : 'src';"
               "    var resolved = typeof el[attribute] === 'string' ? el[attribute] : '';"
               "    if (resolved !== wanted && el.getAttribute(attribute) !== wanted) continue;"
               "    if (!el.getClientRects().length) continue;"
               "    el.scrollIntoView({block: 'center', inline: 'nearest'});"
               "    var range = document.createRange();"
               "    range.selectNode(el);"
               "    var selection = window.getSelection();"
               "    selection.removeAllRanges();"
               "    selection.addRange(range);"
               "    return true;"
               "  }"
               "  return false;"
               "})(%1[0])")
        .arg(wanted);
}

// A second run in the same world returns at once, so changes are not counted twice. The getters
// are taken from the prototypes, since a page element named currentScript would otherwise shadow
// the document's property. An alt going from a to b to c is one entry with old a, times 2 and the
// script of the first change; an inline script is named by the document's address. maxEntries
// bounds attributes and removed elements separately. What flush() delivers gets an empty script,
// as the one responsible can no longer be known.
QString watchScripts(qsizetype maxEntries) {
    // Our own observer, in our world, from before the parser starts: the first value as served of
    // each watched attribute scripts set, how often they set it, and the elements they took out,
    // each with the classic script running when the change was delivered (the engine delivers a
    // script's changes before it clears document.currentScript). A bound on the entries keeps a
    // page that rewrites without end from growing our memory; an element removed and put back
    // again and again is one entry.
    return QStringLiteral(R"JS((function () {
  if (window.__vantorelWatch) return;
  var max = %1, doc = document, call = Function.prototype.call;
  var current = Object.getOwnPropertyDescriptor(Document.prototype, 'currentScript').get;
  var srcOf = Object.getOwnPropertyDescriptor(HTMLScriptElement.prototype, 'src').get;
  var attrs = new WeakMap(), gone = new Set(), scripts = new WeakMap(), count = 0, over = false;
  function scriptNow() {
    var s = call.call(current, doc);
    if (!s) return '';
    var src = s instanceof HTMLScriptElement ? String(call.call(srcOf, s)) : '';
    return src || String(doc.URL);
  }
  function take(list, script) {
    for (var i = 0; i < list.length; i++) {
      var m = list[i];
      if (m.type === 'attributes') {
        var el = m.target, seen = attrs.get(el);
        var was = seen && seen[m.attributeName];
        if (was) { was.times++; continue; }
        if (count >= max) { over = true; continue; }
        if (!seen) { seen = Object.create(null); attrs.set(el, seen); }
        count++;
        seen[m.attributeName] = {old: m.oldValue, times: 1, script: script};
        continue;
      }
      var removed = m.removedNodes;
      for (var j = 0; j < removed.length; j++) {
        var n = removed[j];
        if (n.nodeType !== 1 || gone.has(n)) continue;
        if (gone.size >= max) { over = true; continue; }
        gone.add(n);
        scripts.set(n, script);
      }
    }
  }
  var observer = new MutationObserver(function (list) { take(list, scriptNow()); });
  observer.observe(doc, {childList: true, subtree: true, attributes: true,
                         attributeOldValue: true,
                         attributeFilter: ['href', 'src', 'alt', 'rel', 'content', 'name',
                                           'http-equiv', 'property', 'role', 'type', 'title',
                                           'aria-label', 'aria-labelledby', 'aria-hidden']});
  window.__vantorelWatch = {attrs: attrs, gone: gone, scripts: scripts,
                            over: function () { return over; },
                            flush: function () { take(observer.takeRecords(), ''); }};
})())JS")
        .arg(maxEntries);
}

// Gives a JSON string of flat string arrays: 15 strings per record, 7 per change and 7 per removed
// element, so the reader must step by the same widths. The watcher is flushed first, or changes
// still queued would be missed. With maxRecords 2, a third image sets elCut and gets no record,
// while the plain tag lists are not bounded. cut() drops one more unit rather than split a
// surrogate pair. An attribute set back to its served value is no change. The keys chg, rm and
// watchCut appear only with a watcher, sig and nos only with lookForScripts.
QString snapshot(qsizetype maxRecords, qsizetype maxText, bool lookForScripts, qsizetype maxWatch) {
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
  var connected = getter(Node.prototype, 'isConnected');
  var selectIn = Element.prototype.querySelectorAll;
  var call = Function.prototype.call;
  var stringify = JSON.stringify;
  var toStr = String;
  var doc = document;
  var html = 'http://www.w3.org/1999/xhtml';
  var maxRecords = %1, maxText = %2, lookForScripts = %3, maxWatch = %4;
  if (!doc) return null;
  var watch = window.__vantorelWatch;
  if (watch) watch.flush();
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
  function kindOf(el, tag) {
    var kind = '';
    if (el.namespaceURI === html) {
      if (tag === 'a' || tag === 'area' || tag === 'img' || tag === 'link' || tag === 'meta')
        kind = tag;
      else if (tag === 'input' && toStr(el.type).toLowerCase() === 'image')
        kind = 'input';
    }
    if (!kind && attr(el, 'role').trim().toLowerCase().split(/\s+/)[0] === 'img')
      kind = 'roleimg';
    return kind;
  }
  function resolve(v) {
    try { return toStr(new URL(v, doc.baseURI).href); } catch (e) { return v; }
  }
  // The watched attributes of a record's element that differ from their served value.
  function changesOf(el, at, kind, out) {
    var seen = watch.attrs.get(el);
    if (!seen) return;
    for (var name in seen) {
      var was = seen[name], now = call.call(getAttr, el, name);
      if (was.old === now) continue;
      var address = (name === 'href' && kind !== 'img' && kind !== 'input') ||
                    (name === 'src' && (kind === 'img' || kind === 'input'));
      var before = was.old == null ? '' : address ? resolve(was.old) : cut(was.old);
      var after = now == null ? '' : address ? resolve(now) : cut(now);
      out.push(toStr(at), name, before, after,
               (was.old == null ? 'o' : '') + (now == null ? 'n' : ''), toStr(was.times),
               was.script);
    }
  }
  // The record elements among what scripts took out of the document and left out.
  function removedRecords() {
    var out = [];
    if (!watch) return out;
    var roots = watch.gone, n = 0;
    roots.forEach(function (root) {
      if (call.call(connected, root) || n >= maxWatch) return;
      var inside = call.call(selectIn, root, 'a,area,img,input,link,meta,[role]');
      for (var i = -1; i < inside.length && n < maxWatch; i++) {
        var el = i < 0 ? root : inside[i], kind = kindOf(el, call.call(nameOf, el));
        if (!kind || kind === 'roleimg') continue;
        var script = watch.scripts.get(root) || '';
        if (kind === 'meta')
          out.push(kind, '', cut(el.name), cut(attr(el, 'http-equiv')),
                   cut(attr(el, 'property')), cut(el.content), script);
        else
          out.push(kind, toStr(kind === 'img' || kind === 'input' ? el.src : el.href),
                   '', '', '', '', script);
        n++;
      }
    });
    return out;
  }
  function records() {
    var list = call.call(select, doc, 'a,area,img,input,link,meta,[role]');
    var n = list.length;
    var out = new Array(15 * (n < maxRecords ? n : maxRecords));
    var k = 0, count = 0, over = false;
    // The images' records by element, for the alt-text run that follows in this world.
    var images = new WeakMap();
    // The record elements, for the engine's record of the scripts that made them.
    var elements = [], changes = [], noscript = [];
    // With scripts off <noscript> holds elements; they exist only in such a read.
    var inNoscript = null;
    if (lookForScripts) {
      inNoscript = new Set();
      var boxes = call.call(byTag, doc, 'noscript');
      for (var b = 0; b < boxes.length; b++) {
        var held = call.call(selectIn, boxes[b], 'a,area,img,input,link,meta,[role]');
        for (var h = 0; h < held.length; h++) inNoscript.add(held[h]);
      }
    }
    for (var i = 0; i < n; i++) {
      var el = list[i];
      var tag = call.call(nameOf, el), kind = kindOf(el, tag);
      if (!kind) continue;
      if (count === maxRecords) { over = true; break; }
      count++;
      elements.push(el);
      if (inNoscript && inNoscript.has(el)) noscript.push(toStr(count - 1));
      if (watch && changes.length < 7 * maxWatch) changesOf(el, count - 1, kind, changes);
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
    window.__vantorelElements = elements;
    return {el: out, over: over, changes: changes, noscript: noscript};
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
  if (lookForScripts) {
    result.sig = [scriptSigns() ? '1' : ''];
    result.nos = r.noscript;
  }
  if (watch) {
    result.chg = r.changes;
    result.rm = removedRecords();
    result.watchCut = watch.over() || r.changes.length >= 7 * maxWatch ? ['1'] : [];
  }
  return stringify(result);
})())JS")
        .arg(maxRecords)
        .arg(maxText)
        .arg(lookForScripts ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(maxWatch);
}

// Needs snapshot() to have run before in the same world; without its map each result has -1 for
// its record. The script's value is a promise, so the caller has to wait for it. The failures
// handled here settle it with an object holding error instead of rejecting, which leaves one form
// of answer to parse. The size is tested before axe starts: with a limit of 5000, a document of
// 5000 elements is run and one of 5001 is refused. Nodes come back flat, six values each.
QString axeRun(const QList<QByteArray> &rules, qsizetype maxElements) {
    // The rules become a list of JavaScript strings: image-alt and area-alt give
    // 'image-alt','area-alt'. Nothing is escaped, so a rule name must hold no quote, backslash or
    // percent marker. The list is filled in first because arg() replaces the lowest number; the
    // second call then sets the limit in both places where %2 stands.
    QStringList quoted;
    for (const QByteArray &rule : rules)
        quoted.append(QLatin1Char('\'') + QString::fromLatin1(rule) + QLatin1Char('\''));
    // Only what decides a finding comes back: violations and results left for review, each
    // node as its record index, rule, outcome, impact, first decisive message and selector.
    return QStringLiteral(R"JS(new Promise(function (settle) {
  var done = function (result) { settle(JSON.stringify(result)); };
  try {
    if (typeof axe === 'undefined') { done({error: 'axe is not loaded'}); return; }
    var elements = Document.prototype.getElementsByTagName.call(document, '*').length;
    if (elements > %2) {
      done({error: 'not run on a document of ' + elements + ' elements, more than %2'});
      return;
    }
    var index = window.__vantorelRecords || new WeakMap();
    axe.run(document, {runOnly: {type: 'rule', values: [%1]}, elementRef: true,
                       resultTypes: ['violations', 'incomplete']}).then(function (r) {
      var rules = {}, nodes = [], k = 0;
      var lists = [[r.violations, 'violation'], [r.incomplete, 'incomplete']];
      for (var l = 0; l < lists.length; l++) {
        var list = lists[l][0];
        for (var i = 0; i < list.length; i++) {
          var rule = list[i];
          rules[rule.id] = rule.help;
          for (var j = 0; j < rule.nodes.length; j++) {
            var n = rule.nodes[j];
            var decisive = n.none.concat(n.all);
            var check = decisive.length ? decisive[0] : n.any[0];
            var at = n.element ? index.get(n.element) : undefined;
            nodes[k++] = at === undefined ? -1 : at;
            nodes[k++] = rule.id; nodes[k++] = lists[l][1];
            nodes[k++] = n.impact || rule.impact || '';
            nodes[k++] = check ? String(check.message) : '';
            nodes[k++] = n.target ? n.target.join(' ') : '';
          }
        }
      }
      done({rules: rules, nodes: nodes});
    }, function (e) { done({error: String(e && e.message || e)}); });
  } catch (e) { done({error: String(e && e.message || e)}); }
}))JS")
        .arg(quoted.join(QLatin1Char(',')))
        .arg(maxElements);
}

// What lies under a point of the page: the address of its link and the pointer the engine would
// show there. An 'auto' pointer is resolved as the engine does for the common cases: a link's
// hand, a text field's or a text's I-beam, else the arrow.
QString hoverAt(double x, double y) {
    // A cursor value can be a list of images ending in a keyword, so the last part is taken:
    // url(a.png), pointer gives pointer. An SVG link keeps its address in baseVal as written,
    // which is why it is resolved here. caretRangeFromPoint() may give the nearest text even when
    // the point lies beside it, so the text's boxes are tested before the I-beam is chosen. With
    // no element under the point the answer is an empty link and the default cursor. The raw
    // string ends at a closing parenthesis followed by a double quote, so the script keeps to
    // single quotes.
    static const char script[] = R"(((x, y) => {
  const el = document.elementFromPoint(x, y);
  if (!el) return {link: '', cursor: 'default'};
  const a = el.closest('a[href], area[href]');
  let link = '';
  if (a) {
    const h = a.href;
    link = typeof h === 'string' ? h : new URL(h.baseVal, document.baseURI).href;
  }
  const style = getComputedStyle(el);
  let cursor = style.cursor.split(',').pop().trim();
  if (cursor === 'auto') {
    cursor = 'default';
    if (a) {
      cursor = 'pointer';
    } else if (el.isContentEditable || el.matches('textarea, input:not([type=button], ' +
        '[type=submit], [type=reset], [type=checkbox], [type=radio], [type=range], ' +
        '[type=color], [type=file], [type=image], [type=hidden])')) {
      cursor = 'text';
    } else if (style.userSelect !== 'none') {
      const at = document.caretRangeFromPoint(x, y);
      const node = at && at.startContainer;
      if (node && node.nodeType === Node.TEXT_NODE) {
        const range = document.createRange();
        range.selectNodeContents(node);
        const inside = b => x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
        if ([...range.getClientRects()].some(inside))
          cursor = 'text';
      }
    }
  }
  return {link, cursor};
})(%1, %2))";
    // The point is in CSS pixels from the corner of the viewport, as elementFromPoint() expects.
    // arg() writes a double with a decimal point whatever the locale, so 12.5 and 40 end the
    // script with (12.5, 40); a decimal comma would make three arguments of them. The script must
    // hold no other percent sign followed by a digit, or arg() would take it for a marker.
    return QString::fromLatin1(script).arg(x).arg(y);
}

} // namespace PageScripts
