/*
 * Loads axe into the page's isolated world, runs it there and turns the JSON text it answers with
 * into an AxeResult. Whichever way a run started by start() ends, finish() calls stop() before it
 * emits finished(), so a slot may start the next run at once. Both start() and stop() raise
 * m_generation, and a delayed answer counts only while the number it captured is still the current
 * one.
 */
#include "browser/axerun.h"

#include "browser/pagescripts.h"

#include "browser/browserpage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>

#include <algorithm>

AxeRun::AxeRun(QObject *parent) : QObject(parent) {}

const QList<QByteArray> &AxeRun::rules() {
    static const QList<QByteArray> names{"image-alt",           "input-image-alt", "role-img-alt",
                                         "image-redundant-alt", "area-alt",        "svg-img-alt",
                                         "object-alt"};
    return names;
}

QString AxeRun::source() {
    QFile file(QStringLiteral(":/axe/axe.min.js"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString AxeRun::runScript() {
    return PageScripts::axeRun(rules(), maxElements);
}

AltTriage::AxeResult AxeRun::fromJson(const QByteArray &json) {
    AltTriage::AxeResult result;
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("no result");
        return result;
    }
    if (o.contains(QStringLiteral("error"))) {
        result.error = o.value(QStringLiteral("error")).toString();
        return result;
    }
    const QJsonObject rules = o.value(QStringLiteral("rules")).toObject();
    const QJsonArray nodes = o.value(QStringLiteral("nodes")).toArray();
    // The nodes come as one flat array, six values to a node, in the order read below. With 13
    // values the loop takes i = 0 and i = 6 and ends at 12, as 12 + 5 is not below 13, so an
    // incomplete tail is dropped.
    for (qsizetype i = 0; i + 5 < nodes.size(); i += 6) {
        AltTriage::AxeNode node;
        node.record = nodes.at(i).toInt(-1);
        node.rule = nodes.at(i + 1).toString().toUtf8();
        // Whatever is not a violation becomes Incomplete; Pass is never set here.
        node.outcome = nodes.at(i + 2).toString() == QLatin1String("violation")
                           ? AltTriage::AxeNode::Outcome::Violation
                           : AltTriage::AxeNode::Outcome::Incomplete;
        node.impact = nodes.at(i + 3).toString().toUtf8();
        node.message = nodes.at(i + 4).toString();
        node.target = nodes.at(i + 5).toString();
        node.help = rules.value(QString::fromUtf8(node.rule)).toString();
        result.nodes.append(node);
    }
    result.ran = true;
    return result;
}

void AxeRun::start(BrowserPage *page, const ElementRecords &records) {
    stop();
    m_page = page;
    m_running = true;
    const quint64 generation = ++m_generation;
    // With no record of a covered kind the empty result goes through the event loop, so a stop()
    // called right after start() can still drop it.
    if (std::none_of(records.cbegin(), records.cend(),
                     [](const ElementRecord &r) { return AltTriage::covers(r.kind); })) {
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                finish(AltTriage::AxeResult{true, QString(), {}});
        });
        return;
    }
    // The connection is kept so that stop() can cut it; otherwise a renderer that ends after the
    // result would deliver a second one.
    m_ended = connect(page, &BrowserPage::rendererEnded, this, [this](const QString &reason) {
        finish({false, reason, {}});
    });
    const QString axe = source();
    if (axe.isEmpty()) {
        finish(AltTriage::AxeResult{false, QStringLiteral("axe is not built in"), {}});
        return;
    }
    // axe goes into the isolated world the snapshot read the document in, then runs there; its
    // promise's result comes back with the run's answer.
    page->runJavaScript(axe, this, {});
    page->runJavaScript(
        runScript(), this,
        [this, generation](const QJsonValue &result) {
            if (generation != m_generation)
                return;
            finish(result.isString()
                       ? fromJson(result.toString().toUtf8())
                       : AltTriage::AxeResult{false, QStringLiteral("no result"), {}});
        },
        true, 300000);
}

void AxeRun::stop() {
    // A script already running in the page is not interrupted: its answer merely finds a newer
    // number and is ignored.
    ++m_generation;
    m_running = false;
    disconnect(m_ended);
}

void AxeRun::finish(const AltTriage::AxeResult &result) {
    stop();
    Q_EMIT finished(result);
}
