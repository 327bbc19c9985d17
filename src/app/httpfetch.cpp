/*
 * Runs one HTTP fetch and routes the client's events into the window's panes. start() empties the
 * panes, then makes the client's blocking Get, during which the writer calls back the append and
 * scroll methods. A body that is decoded arrives in two forms: the pane holds one, m_unshown the
 * other, and setShowDecoded() swaps them. Event handlers run inside ErrorHandler::run.
 */
#include "app/httpfetch.h"

#include "app/hoptimeline.h"
#include "http/decodednote.h"
#include "http/httpcli.h"
#include "http/httplogwriter.h"
#include "text/addressreader.h"
#include "text/urlhistory.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/statusoverlay.h"
#include "ui/textpane.h"

#include <QLabel>

HttpFetch::HttpFetch(const HttpPanes &panes, QObject *parent)
    : QObject(parent), m_panes(panes), m_client(new THttpCli(this)),
      m_writer(new HttpLogWriter(m_client, this, this)) {
    m_client->setObjectName(QStringLiteral("HttpCli1"));
    // The timeline is the context object of both connections, so Qt drops them when it is
    // destroyed. The index is checked against the client's hops before it is used.
    if (HopTimeline *timeline = m_panes.timeline) {
        // Phase changes only: the timeline never repaints per byte.
        auto show = [this, timeline](int index) {
            ErrorHandler::run([&] {
                if (index >= 0 && index < m_client->Hops().size())
                    timeline->showHop(index, m_client->Hops().at(index));
            });
        };
        connect(m_client, &THttpCli::OnHopChanged, timeline, show);
        connect(m_client, &THttpCli::OnHopEnded, timeline, show);
    }
    if (QLabel *note = m_panes.decodedNote) {
        auto update = [this] {
            ErrorHandler::run([&] { showDecodedNote(); });
        };
        connect(m_client, &THttpCli::OnHeaderEnd, note, update);
        connect(m_client, &THttpCli::OnRequestDone, note, update);
    }
}

void HttpFetch::start() {
    const QByteArray address = m_panes.address->address();
    m_panes.overlay->showWork(QStringLiteral("HTTP - Get Page..."), AddressReader::shown(address));
    m_panes.log->clearPane();
    m_panes.rawDocument->clearPane();
    // Must be emptied together with the pane: pieces left from the previous body would be joined
    // to this one's at the next switch.
    m_unshown.clear();
    if (m_panes.timeline)
        m_panes.timeline->clearHops();
    m_fetchOptions = m_options;
    if (m_panes.decodedNote)
        m_panes.decodedNote->hide();
    m_client->setOptions(m_options);
    m_client->setURL(address);
    m_client->Get();
    // Reached only when Get() returns normally; if it throws, this line adds nothing to the
    // history.
    m_panes.history->add(m_panes.address->address(), true);
}

void HttpFetch::cancel() {
    m_client->Abort();
}

// The client's events reach the window through these; an error in one goes to the program-wide
// handler and never back into the client.

void HttpFetch::appendLogLine(const QByteArray &line) {
    ErrorHandler::run([&] { m_panes.log->appendLine(line); });
}

void HttpFetch::scrollLogToEnd() {
    ErrorHandler::run([&] { m_panes.log->scrollToLastLine(); });
}

bool HttpFetch::decodes() const {
    return m_client->Decoding().decodes();
}

QByteArray HttpFetch::decodedNote() const {
    // The test for hops also guards constLast() below, which must not be called on an empty list.
    if (!m_showDecoded || m_client->Hops().isEmpty())
        return {};
    return DecodedNote::text(!m_fetchOptions.http11(), m_client->Hops().constLast().responseLines,
                             m_client->Decoding());
}

void HttpFetch::showDecodedNote() {
    QLabel *note = m_panes.decodedNote;
    if (!note)
        return;
    const QString text = QString::fromUtf8(decodedNote());
    note->setText(text);
    note->setVisible(!text.isEmpty());
}

void HttpFetch::setShowDecoded(bool decoded) {
    if (decoded == m_showDecoded)
        return;
    m_showDecoded = decoded;
    showDecodedNote();
    // Without decoding the pane shows the wire bytes in either position, so there is nothing to
    // swap.
    if (!decodes())
        return;
    TextPane *pane = m_panes.rawDocument;
    // Taken before setBytes() replaces the contents. The old text becomes a single piece, and
    // later pieces of the running fetch are appended after it, so a switch in mid-fetch keeps both
    // forms in order.
    const QByteArray shown = pane->bytes();
    pane->setBytes(m_unshown.join());
    m_unshown = {shown};
}

void HttpFetch::appendDecoded(const char *data, qsizetype size) {
    ErrorHandler::run([&] {
        // Nothing decoded: the pieces are the document's own, which the pane has already.
        if (!decodes())
            return;
        if (!m_showDecoded) {
            // The piece is copied, so it does not depend on the caller's buffer after this call.
            m_unshown.append(QByteArray(data, size));
            return;
        }
        // No expectBytes() here, unlike in appendDocument(): Content-Length counts the encoded
        // bytes, not the decoded ones.
        if (!m_panes.rawDocument->holdsText())
            m_panes.rawDocument->setContentType(m_client->ContentType());
        m_panes.rawDocument->appendBytes(QByteArrayView(data, size));
    });
}

void HttpFetch::appendDocument(const char *data, qsizetype size) {
    ErrorHandler::run([&] {
        // The mirror of the test in appendDecoded(): for a decoded body exactly one of the two
        // methods writes to the pane, the other to m_unshown.
        if (m_showDecoded && decodes()) {
            m_unshown.append(QByteArray(data, size));
            return;
        }
        // The header is complete before the first piece of the document.
        if (!m_panes.rawDocument->holdsText()) {
            m_panes.rawDocument->setContentType(m_client->ContentType());
            m_panes.rawDocument->expectBytes(m_client->ContentLength());
        }
        m_panes.rawDocument->appendBytes(QByteArrayView(data, size));
    });
}

void HttpFetch::hideOverlay() {
    ErrorHandler::run([&] {
        m_panes.overlay->hide();
        // The document is complete or cut short: show all of it now rather than on the timer.
        m_panes.rawDocument->flush();
    });
}

QByteArray HttpFetch::addressText() const {
    return m_panes.address->address();
}

bool HttpFetch::addToHistory(const QByteArray &address) {
    // Stays false when add() throws, because the error ends in the handler.
    bool added = false;
    ErrorHandler::run([&] { added = m_panes.history->add(address, true); });
    return added;
}
