#include "http/linkchecker.h"

#include "http/linkrequest.h"
#include "http/linkrules.h"

#include <QSet>
#include <QTcpSocket>
#include <QTimer>

namespace {

QString originOf(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme + QLatin1Char(' ') + url.host().toLower() + QLatin1Char(' ') +
           QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

QString durationText(int ms) {
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

} // namespace

LinkChecker::LinkChecker(QObject *parent)
    : QObject(parent), m_timeoutMs(LinkRules::requestTimeoutMs) {}
LinkChecker::~LinkChecker() {
    cancel();
}

void LinkChecker::start(const QList<QByteArray> &addresses) {
    cancel();
    const quint64 generation = m_generation;
    m_results.clear();
    m_jobs.clear();
    m_total = 0;
    m_done = 0;
    QSet<QByteArray> seen;
    QList<LinkResult> skipped;
    for (const QByteArray &address : addresses) {
        if (seen.contains(address))
            continue;
        seen.insert(address);
        const QUrl url(QString::fromUtf8(address), QUrl::TolerantMode);
        if (!LinkRules::checkable(url)) {
            LinkResult r;
            r.address = address;
            r.verdict = LinkVerdict::NotChecked;
            r.reason = QStringLiteral("not checked (not an http or https address)");
            m_results.insert(address, r);
            skipped.append(r);
            continue;
        }
        Job job;
        job.address = address;
        job.origin = url;
        job.url = url;
        job.url.setUserInfo(QString());
        m_jobs.append(job);
        m_queue.append(int(m_jobs.size() - 1));
    }
    m_total = int(m_jobs.size());
    m_running = true;
    for (const LinkResult &r : skipped) {
        Q_EMIT resultReady(r);
        if (generation != m_generation)
            return;
    }
    if (m_total == 0) {
        m_running = false;
        Q_EMIT finished();
        return;
    }
    Q_EMIT progress(0, m_total);
    if (generation == m_generation)
        pump();
}

void LinkChecker::cancel() {
    ++m_generation;
    m_running = false;
    const auto requests = m_requests.keys();
    m_requests.clear();
    for (LinkRequest *request : requests) {
        request->disconnect(this);
        request->abort();
        request->deleteLater();
    }
    m_queue.clear();
    m_perHost.clear();
    m_inFlight = 0;
    dropAllParked();
}

void LinkChecker::park(const QString &host, const QUrl &url, QTcpSocket *socket) {
    socket->setParent(this);
    auto drop = [this, socket] {
        dropParked(socket);
    };
    // A parked connection that speaks or closes is of no further use.
    connect(socket, &QTcpSocket::readyRead, this, drop);
    connect(socket, &QTcpSocket::disconnected, this, drop);
    connect(socket, &QTcpSocket::errorOccurred, this, drop);
    m_parked[host].append({originOf(url), socket});
}

QTcpSocket *LinkChecker::takeParked(const QString &host, const QUrl &url, bool reuse) {
    const auto found = m_parked.find(host);
    if (found == m_parked.end())
        return nullptr;
    QList<Parked> &list = found.value();
    const QString origin = originOf(url);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (reuse && list.at(i).origin == origin) {
            QTcpSocket *socket = list.takeAt(i).socket;
            if (list.isEmpty())
                m_parked.erase(found);
            socket->disconnect(this);
            return socket;
        }
    }
    // A new connection is coming: the host's open connections stay within the bound.
    if (m_perHost.value(host) + list.size() > LinkRules::maxPerHost)
        dropParked(list.constFirst().socket);
    return nullptr;
}

void LinkChecker::dropParked(QTcpSocket *socket) {
    for (auto it = m_parked.begin(); it != m_parked.end(); ++it) {
        for (qsizetype i = 0; i < it->size(); ++i) {
            if (it->at(i).socket != socket)
                continue;
            it->removeAt(i);
            if (it->isEmpty())
                m_parked.erase(it);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            return;
        }
    }
}

void LinkChecker::dropAllParked() {
    const auto all = m_parked;
    m_parked.clear();
    for (const QList<Parked> &list : all) {
        for (const Parked &p : list) {
            p.socket->disconnect(this);
            p.socket->abort();
            p.socket->deleteLater();
        }
    }
}

void LinkChecker::pump() {
    for (qsizetype i = 0; i < m_queue.size() && m_inFlight < LinkRules::maxInFlight;) {
        const int job = m_queue.at(i);
        const QString host = m_jobs.at(job).url.host().toLower();
        if (m_perHost.value(host) >= LinkRules::maxPerHost) {
            ++i;
            continue;
        }
        m_queue.removeAt(i);
        m_jobs[job].hostKey = host;
        ++m_perHost[host];
        ++m_inFlight;
        issue(job);
    }
}

void LinkChecker::issue(int index) {
    Job &job = m_jobs[index];
    if (!job.clock.isValid())
        job.clock.start();
    auto *request = new LinkRequest(this);
    m_requests.insert(request, index);

    // A coarse timer may wake up to 5 % early (14.25 s for 15 s): the reason would name a bound
    // the time column contradicts. The bound runs from this request's start, and a wake-up before
    // it, whatever the timer's grain, waits for the rest.
    auto *timer = new QTimer(request);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QElapsedTimer sent;
    sent.start();
    const int bound = job.timeoutMs = m_timeoutMs;
    connect(timer, &QTimer::timeout, this, [this, request, index, timer, sent, bound] {
        const qint64 left = bound - sent.elapsed();
        if (left > 0)
            timer->start(int(left));
        else
            requestDone(request, index, true);
    });
    timer->start(bound);
    connect(request, &LinkRequest::done, this,
            [this, request, index] { requestDone(request, index, false); });
    request->start(job.url, job.useGet, takeParked(job.hostKey, job.url, !job.useGet));
}

void LinkChecker::detach(LinkRequest *request, int index) {
    m_requests.remove(request);
    request->disconnect(this);
    request->abort();
    request->deleteLater();
    const QString host = m_jobs.at(index).hostKey;
    if (--m_perHost[host] <= 0)
        m_perHost.remove(host);
    --m_inFlight;
}

void LinkChecker::requestDone(LinkRequest *request, int index, bool timedOut) {
    if (!m_requests.contains(request))
        return;
    const quint64 generation = m_generation;
    const LinkRequest::Outcome outcome =
        timedOut ? LinkRequest::Outcome::Running : request->outcome();
    const int status = outcome == LinkRequest::Outcome::Answered ? request->status() : 0;
    const QString phrase = QString::fromUtf8(request->reasonPhrase()).trimmed();
    const QString errorText = request->errorText();
    const QByteArray location = request->location();
    QTcpSocket *kept = timedOut ? nullptr : request->takeConnection();
    detach(request, index);
    Job &job = m_jobs[index];
    if (kept)
        park(job.hostKey, job.url, kept);

    if (timedOut) {
        conclude(index, LinkVerdict::NoAnswer, 0,
                 QStringLiteral("nothing within %1").arg(durationText(job.timeoutMs)));
    } else if (outcome == LinkRequest::Outcome::CertificateFault) {
        conclude(index, LinkVerdict::CertificateFault, 0, errorText);
    } else if (outcome == LinkRequest::Outcome::HeaderTooLong) {
        conclude(index, LinkVerdict::NoAnswer, 0, QStringLiteral("header too long"));
    } else if (status == 0) {
        conclude(index, LinkVerdict::NoAnswer, 0, errorText);
    } else if (!job.useGet && (status == 405 || status == 501)) {
        job.useGet = true;
        m_queue.prepend(index);
    } else if (LinkRules::isRedirect(status) && !location.isEmpty()) {
        QUrl target = job.url.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        target.setUserInfo(QString());
        if (!LinkRules::checkable(target)) {
            // A visitor who follows the link lands on no page: broken, as link checkers judge it.
            job.url = target;
            conclude(index, LinkVerdict::BadRedirect, status,
                     QStringLiteral("%1 to %2:, not an http or https address")
                         .arg(status)
                         .arg(target.scheme().toLower()));
        } else if (++job.redirects > LinkRules::maxRedirects) {
            conclude(index, LinkVerdict::NoAnswer, status,
                     QStringLiteral("more than %1 redirects").arg(LinkRules::maxRedirects));
        } else {
            job.url = target;
            job.useGet = false;
            m_queue.prepend(index);
        }
    } else {
        const QString detail = phrase.isEmpty()
                                   ? QString::number(status)
                                   : QString::number(status) + QLatin1Char(' ') + phrase;
        conclude(index,
                 LinkRules::verdictForStatus(status, !LinkRules::sameHost(job.origin, job.url)),
                 status, detail);
    }
    if (generation == m_generation && m_running)
        pump();
}

void LinkChecker::conclude(int index, LinkVerdict verdict, int status, const QString &detail) {
    const Job &job = m_jobs.at(index);
    LinkResult r;
    r.address = job.address;
    r.verdict = verdict;
    r.status = status;
    r.finalAddress = job.url.toEncoded();
    r.reason = LinkRules::verdictName(verdict) + QStringLiteral(" (") + detail + QLatin1Char(')');
    r.elapsedMs = job.clock.elapsed();
    m_results.insert(r.address, r);
    ++m_done;
    const quint64 generation = m_generation;
    Q_EMIT resultReady(r);
    if (generation != m_generation)
        return;
    Q_EMIT progress(m_done, m_total);
    if (generation != m_generation)
        return;
    if (m_done == m_total) {
        m_running = false;
        dropAllParked();
        Q_EMIT finished();
    }
}
