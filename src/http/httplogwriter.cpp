#include "http/httplogwriter.h"

#include "http/httpcli.h"
#include "http/httplogtarget.h"
#include "text/addressreader.h"
#include "text/controlescape.h"

namespace {

// The writer's own lines: what they quote from the peer shows its control characters escaped.
// The response's header lines are written as received.
QByteArray own(const QByteArray &text) {
    return ControlEscape::escaped(text);
}

} // namespace

HttpLogWriter::HttpLogWriter(THttpCli *client, HttpLogTarget *target, QObject *parent)
    : QObject(parent), m_client(client), m_target(target) {
    connect(client, &THttpCli::OnCookie, this,
            [this](const QByteArray &data, bool &accept) { HttpCli1Cookie(data, accept); });
    connect(client, &THttpCli::OnHeaderData, this, [this] { HttpCli1HeaderData(); });
    connect(client, &THttpCli::OnHeaderEnd, this, [this] { HttpCli1HeaderEnd(); });
    connect(client, &THttpCli::OnHeaderCut, this, [this] { HttpCli1HeaderCut(); });
    connect(client, &THttpCli::OnLocationChange, this, [this] { HttpCli1LocationChange(); });
    connect(client, &THttpCli::OnDocData, this,
            [this](const char *buffer, int len) { HttpCli1DocData(buffer, len); });
    connect(client, &THttpCli::OnDecodedData, this,
            [this](const char *buffer, qsizetype len) { m_target->appendDecoded(buffer, len); });
    connect(client, &THttpCli::OnBodyDecoded, this, [this] { HttpCli1BodyDecoded(); });
    connect(client, &THttpCli::OnDocEnd, this, [this] { HttpCli1DocEnd(); });
    connect(client, &THttpCli::OnRequestDone, this,
            [this](int rqType, quint16 error) { HttpCli1RequestDone(rqType, error); });
    connect(client, &THttpCli::OnMessage, this,
            [this](const QByteArray &text) { HttpCli1Message(text); });
}

QList<QByteArray> HttpLogWriter::cookieLines(const QByteArray &data, bool accepted) {
    return {QByteArrayLiteral("*** Vantorel Message: Coocie Received"),
            QByteArrayLiteral("*** Coocie Data: ") + ControlEscape::escapedField(data),
            accepted ? QByteArrayLiteral("*** Accepted: Yes")
                     : QByteArrayLiteral("*** Accepted: No")};
}

void HttpLogWriter::HttpCli1Cookie(const QByteArray &data, bool &accept) {
    for (const QByteArray &line : cookieLines(data, accept))
        m_target->appendLogLine(line);
}

void HttpLogWriter::HttpCli1HeaderData() {
    m_target->scrollLogToEnd();
}

void HttpLogWriter::HttpCli1HeaderEnd() {
    for (const QByteArray &line : m_client->ReceivedHeader())
        m_target->appendLogLine(line);
    m_target->appendLogLine(QByteArrayLiteral("--- HTTP Header Overall: ---"));
    m_target->appendLogLine(QByteArrayLiteral("    Document Name: ") +
                            own(m_client->DocumentName()));
    m_target->appendLogLine(QByteArrayLiteral("    Document Location: ") +
                            own(AddressReader::maskedPassword(m_client->Location())));
    m_target->appendLogLine(QByteArrayLiteral("    DNS Result: ") + own(m_client->DnsResult()));
    const QByteArray tls = m_client->TlsSummary();
    if (!tls.isEmpty())
        m_target->appendLogLine(QByteArrayLiteral("    TLS: ") + own(tls));
    m_target->appendLogLine(QByteArrayLiteral("    Content Type: ") + own(m_client->ContentType()));
    m_target->appendLogLine(QByteArrayLiteral("    Reason Phrase: ") +
                            own(m_client->ReasonPhrase()));
    m_target->scrollLogToEnd();
}

void HttpLogWriter::HttpCli1HeaderCut() {
    // No overall block: the header it would sum up never ended.
    for (const QByteArray &line : m_client->ReceivedHeader())
        m_target->appendLogLine(line);
}

void HttpLogWriter::HttpCli1LocationChange() {
    m_target->appendLogLine(QByteArrayLiteral("*** Vantorel Message: URL Redirection"));
    m_target->appendLogLine(QByteArrayLiteral("*** from: ") +
                            own(AddressReader::maskedPassword(m_target->addressText())));
    m_target->appendLogLine(QByteArrayLiteral("*** to: ") +
                            own(AddressReader::maskedPassword(m_client->Location())));
}

void HttpLogWriter::HttpCli1DocData(const char *buffer, int len) {
    m_target->appendDocument(buffer, len);
}

void HttpLogWriter::HttpCli1BodyDecoded() {
    // A chunked body's trailer lines are header lines too: shown as received.
    for (const QByteArray &line : m_client->Decoding().trailerLines())
        m_target->appendLogLine(line);
    m_target->appendLogLine(QByteArrayLiteral("    Decoded: ") + m_client->Decoding().summary());
    m_target->scrollLogToEnd();
}

void HttpLogWriter::HttpCli1DocEnd() {
    if (!m_target->addToHistory(m_target->addressText()))
        return;
    m_target->hideOverlay();
    m_target->scrollLogToEnd();
}

void HttpLogWriter::HttpCli1RequestDone(int, quint16 error) {
    m_target->hideOverlay();
    m_target->appendLogLine(error != 0 ? QByteArrayLiteral("*** Request Error #") +
                                             QByteArray::number(error)
                                       : QByteArrayLiteral("*** Request Done (No Errors) "));
    m_target->scrollLogToEnd();
}

void HttpLogWriter::HttpCli1Message(const QByteArray &text) {
    m_target->appendLogLine(QByteArrayLiteral("*** Vantorel Message: ") + own(text));
}
