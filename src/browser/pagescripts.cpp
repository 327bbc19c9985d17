#include "browser/pagescripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace PageScripts {

QString bodyMarkup() {
    return QStringLiteral(
        "(function () { var b = document.body; return b ? b.outerHTML : null; })()");
}

// A sheet adopted before the parser starts hides the whole document, so the engine builds no
// boxes; it is no node of the document (nor in document.styleSheets). A document that refuses it
// is read all the same.
QString noLayout() {
    return QStringLiteral("(function () { try { var s = new CSSStyleSheet(); "
                          "s.replaceSync('html { display: none !important; }'); "
                          "document.adoptedStyleSheets = [s]; } catch (e) {} })()");
}

QString revealAddress(const QString &address) {
    const QString wanted =
        QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact));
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

} // namespace PageScripts
