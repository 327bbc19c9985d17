/*
 * Finds which scripts made given elements of a page. It asks the page for the elements at the
 * given places, keeps those whose tag still equals the expected start tag, and has NodeCreators
 * name their scripts. Control runs through callbacks from start to described to finish, which
 * reports once and deletes the object; m_stopped turns later callbacks into no-ops.
 */
#include "browser/runcreators.h"

#include "browser/browserpage.h"
#include "browser/nodecreators.h"
#include "browser/pagescripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

// The world's global the elements asked about are kept in between the two reads.
const QString keptElements = QStringLiteral("__vantorelRunElements");

} // namespace

// The returned object deletes itself after reporting or after stop, so callers must not delete it
// or keep using the pointer past that.
RunCreators *RunCreators::read(BrowserPage *page, const QList<RunElements::Element> &elements,
                               QObject *context, Done done) {
    auto *reader = new RunCreators(page, elements, context, std::move(done));
    reader->start();
    return reader;
}

RunCreators::RunCreators(BrowserPage *page, const QList<RunElements::Element> &elements,
                         QObject *context, Done done)
    : QObject(context), m_page(page), m_elements(elements.mid(0, maxAsked)),
      m_done(std::move(done)) {}

// After this `done` is not called, as both described and finish return early.
void RunCreators::stop() {
    m_stopped = true;
    if (m_creators)
        m_creators->stop();
    deleteLater();
}

// Names, values and attribute order must all match exactly. A null entry, for a place the body
// doesn't have, becomes an empty array and fails the size test.
bool RunCreators::sameTag(const RunElements::Tag &tag, const QJsonValue &element) {
    const QJsonArray e = element.toArray();
    const QJsonArray attributes = e.at(1).toArray();
    if (e.size() != 2 || e.at(0).toString().toUtf8() != tag.name ||
        attributes.size() != tag.attributes.size())
        return false;
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const QJsonArray a = attributes.at(i).toArray();
        if (a.at(0).toString().toUtf8() != tag.attributes.at(i).first ||
            a.at(1).toString().toUtf8() != tag.attributes.at(i).second)
            return false;
    }
    return true;
}

void RunCreators::start() {
    if (!m_page || m_elements.isEmpty()) {
        // Deferred to the event loop, so `done` never runs before read has returned the pointer.
        QTimer::singleShot(0, this, [this] { finish({}); });
        return;
    }
    QJsonArray indexes;
    for (const RunElements::Element &e : std::as_const(m_elements))
        indexes.append(e.element);
    m_page->runJavaScript(
        PageScripts::bodyElements(
            QString::fromUtf8(QJsonDocument(indexes).toJson(QJsonDocument::Compact)), keptElements),
        this, [this](const QJsonValue &elements) { described(elements); });
}

void RunCreators::described(const QJsonValue &elements) {
    if (m_stopped)
        return;
    const QJsonArray found = elements.toArray();
    QList<int> same;
    for (qsizetype i = 0; i < m_elements.size() && i < found.size(); ++i) {
        const std::optional<RunElements::Tag> tag =
            RunElements::parseStartTag(m_elements.at(i).startTag);
        // Collects positions in m_elements, not places in the body: with places 12, 40 and 71
        // asked and 40 not matching, `same` holds 0 and 2.
        if (tag && sameTag(*tag, found.at(i)))
            same.append(int(i));
    }
    if (same.isEmpty() || !m_page) {
        finish({});
        return;
    }
    m_creators = NodeCreators::read(
        m_page, same, this,
        [this](const QList<ScriptProvenance::Made> &made, bool, qsizetype) {
            QList<QPair<int, ScriptSource>> named;
            for (const ScriptProvenance::Made &m : made)
                if (m.script.isKnown())
                    named.append({m.record, m.script});
            finish(named);
        },
        keptElements);
}

void RunCreators::finish(const QList<QPair<int, ScriptSource>> &named) {
    if (m_stopped)
        return;
    // Set before anything else so that a second call reports nothing.
    m_stopped = true;
    // The page keeps no element for us past the read.
    if (m_page && !m_elements.isEmpty())
        m_page->runJavaScript(QStringLiteral("window.%1 = null").arg(keptElements), m_page, {});
    // The callback is moved to a local and run last, so no member is used after it.
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(named);
}
