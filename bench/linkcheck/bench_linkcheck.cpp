// Checks 1,000 links to a loopback server that answers each request after 50 ms, spread over
// eight loopback addresses (hosts) so that the bound in all, not the bound per host, limits.
// Prints the median total time against the ideal for the bound, 1000 / 16 x 50 ms, and against a
// reference measured in the same run: 1,000 bare requests over raw sockets, 16 at a time, to the
// same server. Then 10,000 links to one host answering after about 1 ms, where the bound per
// host limits and the server keeps connections after HEAD: the median against the 6-way ideal
// (10,000 / 6 x 1 ms) and against raw sockets, 6 at a time, each request on its own connection.
// Usage: bench_linkcheck [RUNS]
#include "common/linkserver.h"
#include "common/measure.h"
#include "http/linkchecker.h"
#include "http/linkrules.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>

#include <cstdio>
#include <functional>

namespace {

constexpr int links = 1000;
constexpr int hosts = 8;
constexpr int answerDelayMs = 50;
constexpr int oneHostLinks = 10000;
constexpr int oneHostDelayMs = 1;

QList<QByteArray> oneHostAddresses(const LinkServer &server) {
    QList<QByteArray> out;
    for (int i = 0; i < oneHostLinks; ++i)
        out.append(server.url("/ok?" + QByteArray::number(i)));
    return out;
}

QList<QByteArray> addresses(const LinkServer &server) {
    QList<QByteArray> out;
    for (int i = 0; i < links; ++i) {
        const QByteArray host = "127.0.0." + QByteArray::number(1 + i % hosts);
        out.append(server.url("/ok?" + QByteArray::number(i), host));
    }
    return out;
}

void runCheck(const QList<QByteArray> &list) {
    LinkChecker checker;
    QEventLoop loop;
    QObject::connect(&checker, &LinkChecker::finished, &loop, &QEventLoop::quit);
    checker.start(list);
    loop.exec();
    if (checker.results().size() != list.size())
        qFatal("the check ended with %d results", int(checker.results().size()));
}

// The same number of requests, `parallel` at a time, each a bare HEAD over its own connection,
// spread over `hostCount` loopback addresses: what the bound allows on this machine under its
// present load.
void runReference(const LinkServer &server, int count, int hostCount, int parallel) {
    QEventLoop loop;
    int started = 0;
    int done = 0;
    std::function<void()> next = [&] {
        if (started == count)
            return;
        const int i = started++;
        auto *socket = new QTcpSocket(&loop);
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket, i] {
            socket->write("HEAD /ok?" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n");
        });
        QObject::connect(socket, &QTcpSocket::disconnected, &loop, [&, socket] {
            socket->deleteLater();
            if (++done == count)
                loop.quit();
            else
                next();
        });
        socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.%1").arg(1 + i % hostCount)),
                              server.port());
    };
    for (int i = 0; i < parallel; ++i)
        next();
    loop.exec();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    LinkServer server;
    server.setAnswerDelay(answerDelayMs);
    const QList<QByteArray> list = addresses(server);

    const double ideal = double(links) / LinkRules::maxInFlight * answerDelayMs;
    const double reference = Measure::medianMs(
        runs, [&] { runReference(server, links, hosts, LinkRules::maxInFlight); });
    const double check = Measure::medianMs(runs, [&] { runCheck(list); });
    std::printf(
        "links %d, answer delay %d ms, %d hosts, bound %d in all and %d per host, %d runs\n", links,
        answerDelayMs, hosts, LinkRules::maxInFlight, LinkRules::maxPerHost, runs);
    std::printf("ideal (links / bound x delay)     %8.0f ms\n", ideal);
    std::printf("reference, raw sockets (median)   %8.0f ms  %.2fx ideal\n", reference,
                reference / ideal);
    std::printf("link check (median)               %8.0f ms  %.2fx ideal, %.2fx reference\n", check,
                check / ideal, check / reference);
    std::printf("goal: at most 1.5x ideal: %s\n", check <= 1.5 * ideal ? "met" : "missed");

    // The check's server keeps connections after HEAD, as most servers do; the raw sockets'
    // reference wants each closed after its answer.
    LinkServer oneHost;
    oneHost.setAnswerDelay(oneHostDelayMs);
    oneHost.setKeepAlive(LinkServer::KeepAlive::Kept);
    LinkServer oneHostClosing;
    oneHostClosing.setAnswerDelay(oneHostDelayMs);
    const QList<QByteArray> oneHostList = oneHostAddresses(oneHost);
    const double oneHostIdeal = double(oneHostLinks) / LinkRules::maxPerHost * oneHostDelayMs;
    const double oneHostReference = Measure::medianMs(
        runs, [&] { runReference(oneHostClosing, oneHostLinks, 1, LinkRules::maxPerHost); });
    const double oneHostCheck = Measure::medianMs(runs, [&] { runCheck(oneHostList); });
    std::printf("\nlinks %d to one host, answer delay %d ms, bound %d per host, %d runs\n",
                oneHostLinks, oneHostDelayMs, LinkRules::maxPerHost, runs);
    std::printf("ideal (links / %d x delay)         %8.0f ms\n", LinkRules::maxPerHost,
                oneHostIdeal);
    std::printf("reference, raw sockets (median)   %8.0f ms  %.2fx ideal\n", oneHostReference,
                oneHostReference / oneHostIdeal);
    std::printf("link check (median)               %8.0f ms  %.2fx ideal, %.2fx reference\n",
                oneHostCheck, oneHostCheck / oneHostIdeal, oneHostCheck / oneHostReference);
    return 0;
}
