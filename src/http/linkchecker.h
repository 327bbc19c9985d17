#pragma once

#include "http/linkresult.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

class LinkRequest;
class QTcpSocket;

// Asks addresses for their status without a window: HEAD first, GET (header only, then the
// connection dropped) when a server answers HEAD with 405 or 501; redirects followed by hand,
// each hop a fresh request (LinkRequest) without user info, cookies or credentials, only to http
// and https, at most LinkRules::maxRedirects. At most LinkRules::maxPerHost requests per host and
// LinkRules::maxInFlight in all run at once; each request has its own timeout. Every distinct
// address is asked once. Addresses that are not http/https get a NotChecked result at once; a
// redirect to such an address is a BadRedirect.
class LinkChecker final : public QObject {
    Q_OBJECT
public:
    explicit LinkChecker(QObject *parent = nullptr);
    ~LinkChecker() override;

    // Per request (each hop, each HEAD or GET); LinkRules::requestTimeoutMs unless set. A check
    // that runs keeps the bound it started with.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Starts a check of the addresses; a running check is cancelled and all results dropped.
    // The NotChecked results are reported before this returns; so is finished() when nothing
    // is to be asked.
    void start(const QList<QByteArray> &addresses);
    // Stops at once: open requests are aborted, queued ones dropped, results so far kept.
    // Emits nothing.
    void cancel();

    bool isRunning() const { return m_running; }
    // The distinct http/https addresses of the current (or last) check, and how many are done.
    int total() const { return m_total; }
    int done() const { return m_done; }
    const QHash<QByteArray, LinkResult> &results() const { return m_results; }

Q_SIGNALS:
    void resultReady(const LinkResult &result);
    void progress(int done, int total);
    // The check ended with every address answered (not emitted by cancel()).
    void finished();

private:
    struct Job final {
        QByteArray address;
        QUrl origin;
        QUrl url; // the current hop
        int redirects = 0;
        bool useGet = false;
        QElapsedTimer clock;
        int timeoutMs = 0; // the running request's bound
        QString hostKey;   // whose slot the running request holds
    };

    void pump();
    void issue(int job);
    void requestDone(LinkRequest *request, int job, bool timedOut);
    void detach(LinkRequest *request, int job);
    void conclude(int job, LinkVerdict verdict, int status, const QString &detail);
    // Connections kept open after a HEAD answer, for the next HEAD to the same scheme, host and
    // port; with the requests in flight, never more than LinkRules::maxPerHost to a host.
    void park(const QString &host, const QUrl &url, QTcpSocket *socket);
    // A parked connection for `url` when `reuse`; null when a new one is to be opened, for which
    // a parked one to another origin of the host may be closed.
    QTcpSocket *takeParked(const QString &host, const QUrl &url, bool reuse);
    void dropParked(QTcpSocket *socket);
    void dropAllParked();

    int m_timeoutMs;
    bool m_running = false;
    // Counts starts and cancels; handlers of an older check do nothing.
    quint64 m_generation = 0;
    int m_total = 0;
    int m_done = 0;
    int m_inFlight = 0;
    QList<Job> m_jobs;
    QList<int> m_queue;
    QHash<QString, int> m_perHost;
    QHash<LinkRequest *, int> m_requests;
    struct Parked final {
        QString origin;
        QTcpSocket *socket = nullptr;
    };
    QHash<QString, QList<Parked>> m_parked; // by host
    QHash<QByteArray, LinkResult> m_results;
};
