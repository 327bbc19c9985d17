#pragma once

#include "http/httprules.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class FuzzStream;
class QTcpServer;
class QTcpSocket;
class THttpCli;

// Drives the whole HTTP client against peers on loopback whose replies come from the fuzz
// input. Input: a flags byte (bit 0: the address carries user:password; bit 1: a peer answers
// only after the whole request; bits 2-3: the peer first asked), a byte naming the client event
// at which the harness calls Abort (0: never), then each accepted connection's reply in the
// FuzzStream language (FF 'P' k writes peer k's port, FF 'e' k ends a reply with a close, a cut
// connection or silence). Relocations are followed only to 127.0.0.1; any other is aborted.
//
// Checked: Get returns, exactly one OnRequestDone ends each request and nothing follows it,
// document pieces are 1 to ResponseReader::maxPiece bytes, OnDocEnd comes once after data,
// relocations stop at THttpCli::maxRelocations. Needs a QCoreApplication.
class ClientHarness final {
public:
    static constexpr int peerCount = 3;

    ClientHarness();
    ~ClientHarness();

    // Returns null, or what went wrong.
    const char *run(const uint8_t *data, size_t size);

private:
    struct Peer;

    void accept(QTcpServer *server);
    void send(Peer *peer);
    void end(Peer *peer);
    void clientEvent();
    void fail(const char *why);
    void relocating();
    void headerLine();

    QObject m_context;
    QTcpServer *m_servers[peerCount] = {};
    quint16 m_ports[peerCount] = {};
    THttpCli *m_cli = nullptr;
    std::vector<std::unique_ptr<Peer>> m_peers;
    FuzzStream *m_stream = nullptr;
    bool m_waitForRequest = false;

    // The request being checked.
    const char *m_error = nullptr;
    int m_abortAt = 0;
    int m_events = 0;
    int m_done = 0;
    int m_relocations = 0;
    bool m_documentData = false;
    bool m_documentEnded = false;
    // Where the client goes next, read from the header lines with the client's own rules, so
    // that a relocation off loopback is stopped before it looks anything up.
    HttpRules::Target m_target;
    HttpRules::Target m_next;
};
