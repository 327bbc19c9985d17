#include "browser/nodecreators.h"

#include "browser/browserpage.h"
#include "engine/devtoolssession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

NodeCreators *NodeCreators::read(BrowserPage *page, const QList<int> &records, QObject *context,
                                 Done done, const QString &elements) {
    auto *reader = new NodeCreators(page, records, context, std::move(done), elements);
    reader->start();
    return reader;
}

NodeCreators::NodeCreators(BrowserPage *page, const QList<int> &records, QObject *context,
                           Done done, const QString &elements)
    : QObject(context), m_page(page), m_records(records), m_elements(elements),
      m_done(std::move(done)) {
    if (m_records.size() > ScriptProvenance::maxNamed) {
        m_records.resize(ScriptProvenance::maxNamed);
        m_cut = true;
    }
}

QString NodeCreators::objectGroup() const {
    return QStringLiteral("vantorel-creators-") + m_elements;
}

void NodeCreators::stop() {
    m_stopped = true;
    deleteLater();
}

void NodeCreators::start() {
    DevToolsSession *session = m_page ? m_page->session() : nullptr;
    if (!session || m_records.isEmpty()) {
        QTimer::singleShot(0, this, [this] { finish(); });
        return;
    }
    QJsonArray indexes;
    for (const int r : std::as_const(m_records))
        indexes.append(r);
    // An element under too many children in all comes back as false, not asked.
    const QString expression =
        QStringLiteral(
            "(function (ix, max) { var e = window.%1 || [];"
            " var up = Object.getOwnPropertyDescriptor(Node.prototype, 'parentNode').get;"
            " var kids = Object.getOwnPropertyDescriptor(Node.prototype, 'childNodes').get;"
            " var call = Function.prototype.call;"
            " var o = new Array(ix.length);"
            " for (var i = 0; i < ix.length; i++) {"
            "   var el = e[ix[i]] || null, nodes = 0;"
            "   for (var p = el && call.call(up, el); p && nodes <= max; p = call.call(up, p))"
            "     nodes += call.call(kids, p).length;"
            "   o[i] = nodes > max ? false : el;"
            " }"
            " return o; })(%2, %3)")
            .arg(m_elements,
                 QString::fromUtf8(QJsonDocument(indexes).toJson(QJsonDocument::Compact)))
            .arg(maxPathNodes);
    m_page->withIsolatedWorld(this, [this, expression](int world) {
        DevToolsSession *s = m_page ? m_page->session() : nullptr;
        if (!world || !s || m_stopped) {
            finish();
            return;
        }
        s->send(QStringLiteral("Runtime.evaluate"),
                {{QStringLiteral("expression"), expression},
                 {QStringLiteral("contextId"), world},
                 {QStringLiteral("objectGroup"), objectGroup()},
                 {QStringLiteral("returnByValue"), false}},
                this, [this](const DevToolsReply &reply) {
                    const QString array = reply.result.value(QLatin1String("result"))
                                              .toObject()
                                              .value(QLatin1String("objectId"))
                                              .toString();
                    DevToolsSession *s = m_page ? m_page->session() : nullptr;
                    if (!reply.ok || array.isEmpty() || !s || m_stopped) {
                        finish();
                        return;
                    }
                    s->send(QStringLiteral("Runtime.getProperties"),
                            {{QStringLiteral("objectId"), array},
                             {QStringLiteral("ownProperties"), true}},
                            this, [this](const DevToolsReply &reply) {
                                QList<QString> ids(m_records.size());
                                QList<bool> unasked(m_records.size(), false);
                                for (const QJsonValue &p :
                                     reply.result.value(QLatin1String("result")).toArray()) {
                                    bool ok = false;
                                    const int at = p[QLatin1String("name")].toString().toInt(&ok);
                                    if (!ok || at < 0 || at >= ids.size())
                                        continue;
                                    const QJsonValue value = p[QLatin1String("value")];
                                    ids[at] = value[QLatin1String("objectId")].toString();
                                    unasked[at] = value[QLatin1String("type")].toString() ==
                                                      QLatin1String("boolean") &&
                                                  !value[QLatin1String("value")].toBool(true);
                                }
                                gotElements(ids, unasked);
                            });
                });
    });
}

void NodeCreators::gotElements(const QList<QString> &objectIds, const QList<bool> &unasked) {
    DevToolsSession *s = m_page ? m_page->session() : nullptr;
    if (!s || m_stopped) {
        finish();
        return;
    }
    m_objectIds = objectIds;
    for (qsizetype i = 0; i < unasked.size(); ++i) {
        if (unasked.at(i)) {
            m_made.append({m_records.at(i), ScriptSource()});
            ++m_unasked;
        }
    }
    // The engine turns handles into node ids only once its document is known to us.
    s->send(QStringLiteral("DOM.getDocument"), {{QStringLiteral("depth"), 0}}, this,
            [this](const DevToolsReply &reply) {
                if (!reply.ok) {
                    finish();
                    return;
                }
                for (int i = 0; i < inFlight; ++i)
                    next();
                if (m_records.isEmpty())
                    finish();
            });
}

void NodeCreators::next() {
    DevToolsSession *s = m_page ? m_page->session() : nullptr;
    if (m_stopped)
        return;
    if (!s) {
        finish();
        return;
    }
    if (m_sent == m_records.size())
        return;
    const qsizetype at = m_sent++;
    const auto answered = [this] {
        if (++m_answered == m_records.size())
            finish();
        else
            next();
    };
    const QString objectId = m_objectIds.value(at);
    if (objectId.isEmpty()) {
        QTimer::singleShot(0, this, answered);
        return;
    }
    s->send(
        QStringLiteral("DOM.requestNode"), {{QStringLiteral("objectId"), objectId}}, this,
        [this, at, answered](const DevToolsReply &reply) {
            const int node = reply.result.value(QLatin1String("nodeId")).toInt();
            DevToolsSession *s = m_page ? m_page->session() : nullptr;
            if (!reply.ok || !node || !s) {
                answered();
                return;
            }
            s->send(
                QStringLiteral("DOM.getNodeStackTraces"), {{QStringLiteral("nodeId"), node}}, this,
                [this, at, answered](const DevToolsReply &reply) {
                    const QJsonObject creation =
                        reply.result.value(QLatin1String("creation")).toObject();
                    if (reply.ok && !creation.isEmpty())
                        m_made.append({m_records.at(at), ScriptSource::fromStackTrace(creation)});
                    answered();
                });
        });
}

void NodeCreators::finish() {
    if (m_stopped)
        return;
    m_stopped = true;
    if (DevToolsSession *s = m_page ? m_page->session() : nullptr)
        s->send(QStringLiteral("Runtime.releaseObjectGroup"),
                {{QStringLiteral("objectGroup"), objectGroup()}});
    std::sort(m_made.begin(), m_made.end(),
              [](const ScriptProvenance::Made &a, const ScriptProvenance::Made &b) {
                  return a.record < b.record;
              });
    const Done done = std::move(m_done);
    const QList<ScriptProvenance::Made> made = std::move(m_made);
    const bool cut = m_cut;
    const qsizetype unasked = m_unasked;
    deleteLater();
    if (done)
        done(made, cut, unasked);
}
