// THttpCli's hop bookkeeping: each request of a fetch, relocations included, as one record.
#include "http/httpcli.h"

#include "text/addressreader.h"

QByteArray THttpCli::TlsSummary() const {
    return m_hops.isEmpty() ? QByteArray() : m_hops.constLast().tlsSummary();
}

void THttpCli::beginHop(const HttpRules::Target &target) {
    m_hops.append(HopTiming());
    hop().address = AddressReader::maskedPassword(m_location);
    hop().url = HttpRules::urlOf(target);
    hop().host = target.host;
    hop().tls = target.tls;
    if (m_options.http11()) {
        hop().method = m_options.method;
        hop().httpVersion = QByteArrayLiteral("HTTP/1.1");
    }
    hop().started = QDateTime::currentDateTimeUtc();
    m_hopClock.start();
}

void THttpCli::endHop(HopTiming::End end, int error) {
    if (m_hops.isEmpty() || m_hops.constLast().end != HopTiming::End::Running)
        return;
    HopTiming &h = hop();
    h.end = end;
    h.error = error;
    h.ended = hopTime();
    // Reading ends at the server's close, a relocation, a status of 400 or more, or here.
    if (h.firstByte >= 0 && h.lastByte < 0)
        h.lastByte = h.ended;
    Q_EMIT OnHopEnded(static_cast<int>(m_hops.size() - 1));
}
