#include "browser/pagesnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

QString PageSnapshot::script() {
    // String(x) guards against a property that is not a string (an element from another namespace
    // that merely has the tag name).
    return QStringLiteral(R"JS((function () {
  var byTag = Document.prototype.getElementsByTagName;
  var call = Function.prototype.call;
  var stringify = JSON.stringify;
  var toStr = String;
  var doc = document;
  if (!doc) return null;
  function read(tag, a, b) {
    var list = call.call(byTag, doc, tag);
    var n = list.length;
    var out = new Array(n * (b ? 2 : 1));
    var k = 0;
    for (var i = 0; i < n; i++) {
      var el = list[i];
      var v = el[a];
      out[k++] = v == null ? '' : toStr(v);
      if (b) { var w = el[b]; out[k++] = w == null ? '' : toStr(w); }
    }
    return out;
  }
  return stringify({a: read('a', 'href'), img: read('img', 'src', 'alt'),
                    meta: read('meta', 'name', 'content'), link: read('link', 'href')});
})())JS");
}

namespace {

bool readList(const QJsonObject &root, QLatin1String key, QList<QByteArray> &out) {
    const QJsonValue value = root.value(key);
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &item : array)
        out.append(item.toString().toUtf8());
    return true;
}

bool readPairs(const QJsonObject &root, QLatin1String key,
               QList<QPair<QByteArray, QByteArray>> &out) {
    QList<QByteArray> flat;
    if (!readList(root, key, flat) || flat.size() % 2 != 0)
        return false;
    out.reserve(flat.size() / 2);
    for (qsizetype i = 0; i < flat.size(); i += 2)
        out.append({flat.at(i), flat.at(i + 1)});
    return true;
}

} // namespace

std::optional<PageSnapshot> PageSnapshot::fromJson(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    PageSnapshot s;
    if (!readList(root, QLatin1String("a"), s.anchorHrefs) ||
        !readPairs(root, QLatin1String("img"), s.images) ||
        !readPairs(root, QLatin1String("meta"), s.metas) ||
        !readList(root, QLatin1String("link"), s.linkHrefs))
        return std::nullopt;
    return s;
}
