#include "browser/scriptresultreader.h"

#include "browser/browserpage.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// The isolated world's own global holds the values between pieces; the page's scripts run in
// another world and never see it.
const QString heldValues = QStringLiteral("window.__vantorelHeld");

// UTF-8 of a piece, each half of a surrogate pair that has no partner becoming one U+FFFD (as the
// web's UTF-8 encoder writes it) rather than QString's '?', which would pass for the page's own.
QByteArray utf8Of(QString text) {
    QChar *units = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate())
            ++i;
        else if (units[i].isSurrogate())
            units[i] = QChar::ReplacementCharacter;
    }
    return text.toUtf8();
}

quint64 nextId() {
    static quint64 id = 0;
    return ++id;
}

} // namespace

ScriptResultReader *ScriptResultReader::read(BrowserPage *page, const QString &expression,
                                             QObject *context, Done done, qsizetype units) {
    auto *reader = new ScriptResultReader(page, context, std::move(done), units);
    reader->start(expression);
    return reader;
}

ScriptResultReader::ScriptResultReader(BrowserPage *page, QObject *context, Done done,
                                       qsizetype units)
    : QObject(context), m_page(page), m_done(std::move(done)),
      m_units(std::max<qsizetype>(units, 2)), m_id(nextId()) {
    // A renderer that ends (out of memory on a huge page, or a crash) answers no script again.
    if (page)
        connect(page, &BrowserPage::rendererEnded, this, [this] { finish(std::nullopt); });
}

QString ScriptResultReader::storeExpression() const {
    return QStringLiteral("%1[%2]").arg(heldValues).arg(m_id);
}

void ScriptResultReader::start(const QString &expression) {
    if (!m_page) {
        QMetaObject::invokeMethod(
            this, [this] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // A value of one piece comes back at once; a longer one is held and its length returned.
    const QString script =
        QStringLiteral("(function () { var v = (%1); if (typeof v !== 'string') return null; "
                       "if (v.length <= %2) return v; %3 = %3 || {}; %4 = v; return v.length; "
                       "})()")
            .arg(expression)
            .arg(m_units)
            .arg(heldValues, storeExpression());
    QPointer<ScriptResultReader> self(this);
    m_page->runJavaScript(script, this, [self](const QJsonValue &result) {
        if (!self || self->m_stopped)
            return;
        if (result.isString()) {
            self->finish(utf8Of(result.toString()));
            return;
        }
        const double length = result.toDouble(-1);
        const bool ok = result.isDouble();
        if (!ok || length < 0) {
            self->finish(std::nullopt);
            return;
        }
        self->m_length = qsizetype(length);
        // UTF-8 is at least as long as UTF-16 in units for the usual text.
        self->m_value.reserve(self->m_length);
        self->readPiece();
    });
}

void ScriptResultReader::readPiece() {
    if (!m_page) {
        finish(std::nullopt);
        return;
    }
    // A piece never ends between the two halves of a surrogate pair; the last piece lets the
    // held value go.
    const QString script =
        QStringLiteral(
            "(function () { var h = %1; var s = h && h[%2]; "
            "if (typeof s !== 'string') return null; "
            "var from = %3, end = Math.min(s.length, from + %4); "
            "if (end < s.length && end - 1 > from) { var c = s.charCodeAt(end - 1); "
            "if (c >= 0xD800 && c <= 0xDBFF) end--; } "
            "if (end >= s.length) delete h[%2]; return [end, s.substring(from, end)]; })()")
            .arg(heldValues)
            .arg(m_id)
            .arg(m_read)
            .arg(m_units);
    QPointer<ScriptResultReader> self(this);
    m_page->runJavaScript(script, this, [self](const QJsonValue &result) {
        if (!self || self->m_stopped)
            return;
        // The end comes with the piece: a lone surrogate half arrives as U+FFFD, so the
        // piece's own length says nothing of where it ended.
        const QJsonArray answer = result.toArray();
        const bool ok = answer.size() == 2 && answer.at(0).isDouble();
        const qsizetype end = ok ? qsizetype(answer.at(0).toDouble()) : -1;
        if (!ok || end <= self->m_read || end > self->m_length || !answer.at(1).isString()) {
            self->finish(std::nullopt);
            return;
        }
        self->m_value.append(utf8Of(answer.at(1).toString()));
        self->m_read = end;
        if (self->m_read >= self->m_length)
            self->finish(std::move(self->m_value));
        else
            self->readPiece();
    });
}

void ScriptResultReader::stop() {
    if (m_stopped)
        return;
    m_stopped = true;
    if (m_page && m_length > 0 && m_read < m_length)
        m_page->runJavaScript(QStringLiteral("(function () { var h = %1; if (h) delete h[%2]; })()")
                                  .arg(heldValues)
                                  .arg(m_id),
                              nullptr, {});
    m_value = QByteArray();
    deleteLater();
}

void ScriptResultReader::finish(std::optional<QByteArray> value) {
    if (m_stopped)
        return;
    m_stopped = true;
    const Done done = std::move(m_done);
    deleteLater();
    done(std::move(value));
}
