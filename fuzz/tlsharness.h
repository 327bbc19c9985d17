#pragma once

#include "checkinglogtarget.h"
#include "http/hoptiming.h"
#include "http/httprules.h"

#include <QObject>
#include <QSslConfiguration>
#include <memory>
#include <vector>

class FuzzStream;
class HttpLogWriter;
class QTcpServer;
class THttpCli;

// Drives the whole HTTP client over https against TLS peers on loopback whose replies come from
// the fuzz input, with faults injected below TLS, and logs the exchange through the HTTP log
// writer. Input: a flags byte (bit 0: the address carries user:password; bit 1: a TLS peer
// answers only after the whole request; flags >> 2 modulo 3: the peer first asked; bit 4:
// certificate faults are passed over; bit 5: the peers speak TLS 1.2 at most), a byte naming the
// client event at which the harness calls Abort (0: never), a byte choosing the peers' certificate
// (bits 0-2) and a peer that does not speak TLS and writes its reply plain (bits 3-4: none, or
// peer 0 to 2), then each connection's reply in the FuzzStream language with marks: FF 'T' k
// writes below TLS, after what went before has left, what k % 8 names:
//   0 a record that does not decrypt (17 03 03 00 40 and 64 bytes)
//   1 a plaintext alert (level and description from k / 8)
//   2 a close without close_notify (the reply ends here)
//   3 a record cut short: its header and part of its body, then the close (the reply ends here)
//   4 a record header longer than TLS allows
//   5 a plaintext handshake record
//   6 a plaintext ChangeCipherSpec record
//   7 an application data record of no bytes, too short for its authentication tag
//
// Checked, besides what ClientHarness checks of the events: no request ends without error on an
// https connection that carried a fault of kinds 0, 1 or 4 to 7, or from a peer that does not
// speak TLS; one that ends without error after a close without close_notify (kinds 2 and 3, a
// reset) says so in the log; no line the program logs itself holds a control character; the
// fetch's HTTP Archive passes HarHarness's checks; Get returns. Needs a QCoreApplication.
class TlsHarness final {
public:
    static constexpr int peerCount = 3;

    TlsHarness();
    ~TlsHarness();

    // Returns null, or what went wrong.
    const char *run(const uint8_t *data, size_t size);
    // The HTTP log of the last run, to show with a failure.
    const QList<QByteArray> &logLines() const { return m_log.lines(); }
    // The client's hops of the last run, to show with a failure.
    const QList<HopTiming> &hops() const;

private:
    struct Peer;

    void accept(QTcpServer *server);
    void send(Peer *peer);
    void inject(Peer *peer, uint8_t kind);
    void end(Peer *peer);
    void clientEvent();
    void fail(const char *why);
    void relocating();
    void headerLine();
    void requestDone(quint16 error);

    QObject m_context;
    QTcpServer *m_servers[peerCount] = {};
    quint16 m_ports[peerCount] = {};
    std::vector<QSslConfiguration> m_certificates;
    THttpCli *m_cli = nullptr;
    CheckingLogTarget m_log;
    HttpLogWriter *m_writer = nullptr;
    std::vector<std::unique_ptr<Peer>> m_peers;
    FuzzStream *m_stream = nullptr;
    bool m_waitForRequest = false;
    bool m_tls12 = false;
    int m_certificate = 0;
    int m_plainPeer = -1;

    const char *m_error = nullptr;
    int m_abortAt = 0;
    int m_events = 0;
    int m_done = 0;
    int m_relocations = 0;
    bool m_documentData = false;
    bool m_documentEnded = false;
    HttpRules::Target m_target;
    HttpRules::Target m_next;
};
