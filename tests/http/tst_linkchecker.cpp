#include "common/floodserver.h"
#include "common/linkserver.h"
#include "http/linkchecker.h"
#include "http/linkreport.h"
#include "http/linkrules.h"
#include "testtls.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A loopback port that refuses connections: bound, then released.
quint16 refusedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// Runs one check to its end.
void check(LinkChecker &checker, const QList<QByteArray> &addresses) {
    QSignalSpy finished(&checker, &LinkChecker::finished);
    checker.start(addresses);
    if (finished.isEmpty())
        QVERIFY(finished.wait(20000));
}

LinkResult result(LinkVerdict verdict, int status, const QByteArray &finalAddress,
                  const char *reason, qint64 ms) {
    LinkResult r;
    r.verdict = verdict;
    r.status = status;
    r.finalAddress = finalAddress;
    r.reason = QString::fromUtf8(reason);
    r.elapsedMs = ms;
    return r;
}

} // namespace

class TestLinkChecker final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void parallelBoundsAndRepeats();
    void cancelKeepsResults();
    void getFallbackStopsAfterTheHeader_data();
    void getFallbackStopsAfterTheHeader();
    void timeoutNeverEarly_data();
    void timeoutNeverEarly();
    void report();
    void reportMasksPasswords();
    void requestBytes_data();
    void requestBytes();
    void headerBounds_data();
    void headerBounds();
    void endlessHeaderBesideGoodLinks_data();
    void endlessHeaderBesideGoodLinks();
    void keptConnections_data();
    void keptConnections();
    void cancelAndDestroyDuringEndlessHeader_data();
    void cancelAndDestroyDuringEndlessHeader();

private:
    LinkServer m_plain;
    LinkServer m_tls{serverTls(QStringLiteral("selfsigned"))};
};

void TestLinkChecker::verdicts_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("finalAddress");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QList<QByteArray>>("requests"); // empty: not compared

    const auto ok = int(LinkVerdict::Ok);
    const auto noAnswer = int(LinkVerdict::NoAnswer);
    const QByteArray okUrl = m_plain.url("/ok");
    QList<QByteArray> loop(11, "HEAD /loop");
    QTest::newRow("200") << okUrl << ok << 200 << okUrl << QByteArray("OK (200 OK)")
                         << QList<QByteArray>{"HEAD /ok"};
    QTest::newRow("301 -> 200") << m_plain.url("/moved") << ok << 200 << okUrl
                                << QByteArray("OK (200 OK)")
                                << QList<QByteArray>{"HEAD /moved", "HEAD /ok"};
    QTest::newRow("301 loop") << m_plain.url("/loop") << noAnswer << 301 << m_plain.url("/loop")
                              << QByteArray("no answer (more than 10 redirects)") << loop;
    QTest::newRow("404") << m_plain.url("/missing") << int(LinkVerdict::ClientError) << 404
                         << m_plain.url("/missing") << QByteArray("client error (404 Not Found)")
                         << QList<QByteArray>();
    QTest::newRow("500") << m_plain.url("/broken") << int(LinkVerdict::ServerError) << 500
                         << m_plain.url("/broken")
                         << QByteArray("server error (500 Internal Server Error)")
                         << QList<QByteArray>();
    QTest::newRow("405 on HEAD") << m_plain.url("/nohead") << ok << 200 << m_plain.url("/nohead")
                                 << QByteArray("OK (200 OK)")
                                 << QList<QByteArray>{"HEAD /nohead", "GET /nohead"};
    QTest::newRow("other host") << m_plain.url("/away") << int(LinkVerdict::OtherHost) << 200
                                << m_plain.url("/ok", "127.0.0.2")
                                << QByteArray("redirected to another host (200 OK)")
                                << QList<QByteArray>();
    // A redirect a visitor cannot follow to a page is broken, as public link checkers report it.
    QTest::newRow("redirect to ftp")
        << m_plain.url("/ftp") << int(LinkVerdict::BadRedirect) << 301
        << QByteArray("ftp://127.0.0.1/file")
        << QByteArray("bad redirect (301 to ftp:, not an http or https address)")
        << QList<QByteArray>{"HEAD /ftp"};
    QTest::newRow("redirect to mailto")
        << m_plain.url("/mail") << int(LinkVerdict::BadRedirect) << 302
        << QByteArray("mailto:someone@example.org")
        << QByteArray("bad redirect (302 to mailto:, not an http or https address)")
        << QList<QByteArray>{"HEAD /mail"};
    QTest::newRow("never answers")
        << m_plain.url("/silent") << noAnswer << 0 << m_plain.url("/silent")
        << QByteArray("no answer (nothing within 300 ms)") << QList<QByteArray>{"HEAD /silent"};
    const QByteArray refused = "http://127.0.0.1:" + QByteArray::number(refusedPort()) + "/";
    QTest::newRow("refused") << refused << noAnswer << 0 << refused
                             << QByteArray("no answer (Connection refused)") << QList<QByteArray>();
    QTest::newRow("untrusted certificate")
        << m_tls.url("/ok") << int(LinkVerdict::CertificateFault) << 0 << m_tls.url("/ok")
        << QByteArray("certificate fault (The certificate is self-signed, and untrusted)")
        << QList<QByteArray>();
    QTest::newRow("credentials stripped")
        << QByteArray("http://frank:secret@127.0.0.1:") + QByteArray::number(m_plain.port()) + "/ok"
        << ok << 200 << okUrl << QByteArray("OK (200 OK)") << QList<QByteArray>{"HEAD /ok"};
    QTest::newRow("mailto") << QByteArray("mailto:someone@example.org")
                            << int(LinkVerdict::NotChecked) << 0 << QByteArray()
                            << QByteArray("not checked (not an http or https address)")
                            << QList<QByteArray>();
}

void TestLinkChecker::verdicts() {
    QFETCH(QByteArray, address);
    QFETCH(int, verdict);
    QFETCH(int, status);
    QFETCH(QByteArray, finalAddress);
    QFETCH(QByteArray, reason);
    QFETCH(QList<QByteArray>, requests);

    const qsizetype before = m_plain.requestLines().size();
    LinkChecker checker;
    // A short timeout only where one is awaited: elsewhere a busy machine must not turn a late
    // answer into a timeout.
    checker.setTimeoutMs(address.endsWith("/silent") ? 300 : 10000);
    // A cookie set by an earlier answer must not come back with this check's requests.
    check(checker, {m_plain.url("/ok?companion"), address});
    const LinkResult r = checker.results().value(address);
    QCOMPARE(r.address, address);
    QCOMPARE(int(r.verdict), verdict);
    QCOMPARE(r.status, status);
    QCOMPARE(r.finalAddress, finalAddress);
    QCOMPARE(r.reason.toUtf8(), reason);
    QCOMPARE(r.elapsedMs >= 0, !finalAddress.isEmpty() || verdict != int(LinkVerdict::NotChecked));
    if (!requests.isEmpty()) {
        QList<QByteArray> seen = m_plain.requestLines().mid(before);
        seen.removeOne("HEAD /ok?companion");
        QCOMPARE(seen, requests);
    }
    QVERIFY(!m_plain.sawCredentials());
}

void TestLinkChecker::parallelBoundsAndRepeats() {
    LinkServer server;
    server.setAnswerDelay(300);
    QList<QByteArray> addresses;
    for (int i = 0; i < 30; ++i)
        addresses.append(server.url("/ok?" + QByteArray::number(i)));
    for (const QByteArray host : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        for (int i = 0; i < 10; ++i)
            addresses.append(server.url("/ok?" + QByteArray::number(i), host));
    }
    // Repeats are asked once.
    addresses += addresses.mid(0, 5);
    LinkChecker checker;
    QSignalSpy progress(&checker, &LinkChecker::progress);
    check(checker, addresses);
    QCOMPARE(checker.total(), 60);
    QCOMPARE(server.requests(), 60);
    QCOMPARE(server.maxOpenPerHost(), LinkRules::maxPerHost);
    QCOMPARE(server.maxOpen(), LinkRules::maxInFlight);
    QCOMPARE(progress.size(), 61);
    QCOMPARE(progress.last(), (QVariantList{60, 60}));
}

void TestLinkChecker::cancelKeepsResults() {
    LinkServer server;
    LinkChecker checker;
    QSignalSpy results(&checker, &LinkChecker::resultReady);
    QSignalSpy finished(&checker, &LinkChecker::finished);
    checker.start({server.url("/silent"), server.url("/ok"), server.url("/missing"),
                   server.url("/silent?2")});
    QTRY_COMPARE(results.size(), 2);
    QTRY_COMPARE(server.openNow(), 2);
    checker.cancel();
    QVERIFY(!checker.isRunning());
    QCOMPARE(checker.results().size(), 2);
    QCOMPARE(checker.results().value(server.url("/missing")).status, 404);
    QCOMPARE(checker.done(), 2);
    // The open requests end at once, and nothing more is reported.
    QTRY_COMPARE(server.openNow(), 0);
    QCOMPARE(results.size(), 2);
    QCOMPARE(finished.size(), 0);
}

void TestLinkChecker::getFallbackStopsAfterTheHeader_data() {
    QTest::addColumn<FloodServer::Flood>("flood");
    QTest::newRow("no length") << FloodServer::Flood::Body;
    QTest::newRow("Content-Length") << FloodServer::Flood::LongBody;
    QTest::newRow("chunked") << FloodServer::Flood::Chunked;
}

void TestLinkChecker::getFallbackStopsAfterTheHeader() {
    QFETCH(FloodServer::Flood, flood);
    FloodServer server(flood);
    // While the window is busy, the abort waits; the network thread must not read on meanwhile.
    server.holdOnGet(500, 16 * 1024 * 1024);
    LinkChecker checker;
    checker.setTimeoutMs(10000);
    const QByteArray address = server.url("/file");
    check(checker, {address});
    QCOMPARE(checker.results().value(address).reason, QStringLiteral("OK (200 OK)"));
    QCOMPARE(server.requests(), 2);
    // The connection closes once the header is in; what the server got rid of until then is
    // what the system's socket buffers hold beside the 64 KiB read, not a body read at loopback
    // speed (tens of MB in the half second).
    QTRY_COMPARE(server.openNow(), 0);
    QVERIFY2(server.floodBytes() <= 4 * 1024 * 1024,
             QByteArray::number(server.floodBytes()).constData());
}

void TestLinkChecker::timeoutNeverEarly_data() {
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QByteArray>("reason");
    // Not multiples of 25 ms, nor a round second: a coarse timer rounds such a wake-up to a
    // nearby boundary, about as often before the bound as after it.
    for (const int ms : {61, 97, 142, 213, 338, 487, 613, 1009})
        QTest::addRow("%d ms", ms)
            << ms << "no answer (nothing within " + QByteArray::number(ms) + " ms)";
    QTest::newRow("2 s") << 2000 << QByteArray("no answer (nothing within 2 s)");
}

void TestLinkChecker::timeoutNeverEarly() {
    QFETCH(int, timeoutMs);
    QFETCH(QByteArray, reason);
    LinkServer server;
    LinkChecker checker;
    checker.setTimeoutMs(timeoutMs);
    // Two hosts, so that the requests start at different moments of the timers' grain.
    QList<QByteArray> addresses;
    for (const QByteArray host : {"127.0.0.1", "127.0.0.2"}) {
        for (int i = 0; i < LinkRules::maxPerHost + 2; ++i)
            addresses.append(server.url("/silent?" + QByteArray::number(i), host));
    }
    QElapsedTimer clock;
    clock.start();
    check(checker, addresses);
    // The whole check cannot end before two rounds of bounds on one host.
    QVERIFY(clock.elapsed() >= 2 * timeoutMs);
    for (const QByteArray &address : addresses) {
        const LinkResult r = checker.results().value(address);
        QCOMPARE(r.reason.toUtf8(), reason);
        QVERIFY2(r.elapsedMs >= timeoutMs, QByteArray::number(r.elapsedMs).constData());
    }
}

void TestLinkChecker::report() {
    const QHash<QByteArray, LinkResult> results{
        {"http://a/", result(LinkVerdict::Ok, 200, "http://a/", "OK (200 OK)", 12)},
        {"http://b/x",
         result(LinkVerdict::ClientError, 404, "http://b/x", "client error (404 Not Found)", 7)},
        {"http://c/\tt",
         result(LinkVerdict::NoAnswer, 0, "http://c/%09t", "no answer (Connection\nrefused)", 3)},
        {"mailto:x@y",
         result(LinkVerdict::NotChecked, 0, "", "not checked (not an http or https address)", -1)},
    };
    const QList<LinkReport::List> lists{
        {"hyperlinks", {"http://a/", "mailto:x@y", "http://b/x", "http://d/"}},
        {"images", {"http://c/\tt", "http://a/"}},
        {"linked-files", {}},
    };
    QCOMPARE(LinkReport::tsv(lists, results),
             QByteArray("list\taddress\tstatus code\tfinal address\treason\ttime ms\n"
                        "hyperlinks\thttp://b/x\t404\thttp://b/x\tclient error (404 Not Found)\t7\n"
                        "images\thttp://c/ t\t\thttp://c/%09t\tno answer (Connection refused)\t3\n"
                        "hyperlinks\thttp://a/\t200\thttp://a/\tOK (200 OK)\t12\n"
                        "hyperlinks\tmailto:x@y\t\t\tnot checked (not an http or https address)\t\n"
                        "hyperlinks\thttp://d/\t\t\tnot checked\t\n"
                        "images\thttp://a/\t200\thttp://a/\tOK (200 OK)\t12\n"));
    QCOMPARE(LinkReport::brokenCount(lists, results), 2);
}

void TestLinkChecker::reportMasksPasswords() {
    // The checked address from a real check: the request went without the user part.
    const QByteArray withPassword =
        "http://alice:secret0@127.0.0.1:" + QByteArray::number(m_plain.port()) + "/moved";
    LinkChecker checker;
    check(checker, {withPassword, "mailto:a:b@example.org"});
    QHash<QByteArray, LinkResult> results = checker.results();
    results[withPassword].elapsedMs = 4;
    results.insert("https://u:p@b/", result(LinkVerdict::ClientError, 404, "https://u:p@b/x",
                                            "client error (404)", 6));
    const QList<LinkReport::List> lists{
        {"hyperlinks", {withPassword, "mailto:a:b@example.org"}},
        {"images", {"https://u:p@b/"}},
    };
    const QByteArray okUrl = m_plain.url("/ok");
    QCOMPARE(LinkReport::tsv(lists, results),
             "list\taddress\tstatus code\tfinal address\treason\ttime ms\n"
             "images\thttps://u:****@b/\t404\thttps://u:****@b/x\tclient error (404)\t6\n"
             "hyperlinks\thttp://alice:****@127.0.0.1:" +
                 QByteArray::number(m_plain.port()) + "/moved\t200\t" + okUrl +
                 "\tOK (200 OK)\t4\n"
                 "hyperlinks\tmailto:a:b@example.org\t\t\tnot checked (not an http or https "
                 "address)\t\n");
    QVERIFY(!m_plain.sawCredentials());
}

void TestLinkChecker::requestBytes_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QList<QByteArray>>("heads");
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(m_plain.port()) + "\r\n";
    const QByteArray agent = "User-Agent: Vantorel Pro link check\r\n";
    QTest::newRow("HEAD") << QByteArray("/ok?a=1&b=%20")
                          << QList<QByteArray>{"HEAD /ok?a=1&b=%20 HTTP/1.1\r\n" + host + agent +
                                               "\r\n"};
    QTest::newRow("GET after 405")
        << QByteArray("/nohead")
        << QList<QByteArray>{"HEAD /nohead HTTP/1.1\r\n" + host + agent + "\r\n",
                             "GET /nohead HTTP/1.1\r\n" + host + agent +
                                 "Connection: close\r\n\r\n"};
    QTest::newRow("redirect, fragment dropped")
        << QByteArray("/moved#part")
        << QList<QByteArray>{"HEAD /moved HTTP/1.1\r\n" + host + agent + "\r\n",
                             "HEAD /ok HTTP/1.1\r\n" + host + agent + "\r\n"};
}

void TestLinkChecker::requestBytes() {
    QFETCH(QByteArray, path);
    QFETCH(QList<QByteArray>, heads);
    const qsizetype before = m_plain.requestHeads().size();
    LinkChecker checker;
    check(checker, {m_plain.url(path)});
    QCOMPARE(m_plain.requestHeads().mid(before), heads);
}

void TestLinkChecker::headerBounds_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("reason");
    const QByteArray ok = "OK (200 OK)";
    const QByteArray tooLong = "no answer (header too long)";
    QTest::newRow("line of 64 KiB") << QByteArray("/headerline?65536") << ok;
    QTest::newRow("line past 64 KiB") << QByteArray("/headerline?65537") << tooLong;
    QTest::newRow("10,000 lines") << QByteArray("/headerlines?10000") << ok;
    QTest::newRow("10,001 lines") << QByteArray("/headerlines?10001") << tooLong;
    QTest::newRow("1 MiB") << QByteArray("/headerbytes?1048576") << ok;
    QTest::newRow("past 1 MiB") << QByteArray("/headerbytes?1048577") << tooLong;
}

void TestLinkChecker::headerBounds() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, reason);
    LinkChecker checker;
    checker.setTimeoutMs(10000);
    check(checker, {m_plain.url(path)});
    const LinkResult r = checker.results().value(m_plain.url(path));
    QCOMPARE(r.reason.toUtf8(), reason);
    QCOMPARE(r.status, reason.startsWith("OK") ? 200 : 0);
}

void TestLinkChecker::endlessHeaderBesideGoodLinks_data() {
    QTest::addColumn<int>("goodLinks");
    QTest::newRow("12") << 12;
    QTest::newRow("30") << 30;
}

void TestLinkChecker::endlessHeaderBesideGoodLinks() {
    QFETCH(int, goodLinks);
    FloodServer flood(FloodServer::Flood::HeaderLine);
    LinkServer good;
    good.setAnswerDelay(50);
    QList<QByteArray> addresses{flood.url("/flood")};
    for (int i = 0; i < goodLinks; ++i)
        addresses.append(good.url("/ok?" + QByteArray::number(i), "127.0.0.2"));
    LinkChecker checker;
    checker.setTimeoutMs(10000);
    check(checker, addresses);
    QCOMPARE(checker.results().value(flood.url("/flood")).reason,
             QStringLiteral("no answer (header too long)"));
    for (const QByteArray &address : addresses.mid(1))
        QCOMPARE(checker.results().value(address).reason, QStringLiteral("OK (200 OK)"));
    QTRY_COMPARE(flood.openNow(), 0);
}

void TestLinkChecker::keptConnections_data() {
    QTest::addColumn<LinkServer::KeepAlive>("keepAlive");
    QTest::addColumn<int>("maxConnections");
    // 30 HEADs to one host: 6 connections carry them all while the server keeps them; on another
    // host a HEAD answered 405 then GET, and a 404, take at most 3.
    QTest::newRow("kept") << LinkServer::KeepAlive::Kept << LinkRules::maxPerHost + 3;
    QTest::newRow("closed anyway") << LinkServer::KeepAlive::ClosedAnyway << 33;
    QTest::newRow("never") << LinkServer::KeepAlive::Never << 33;
}

void TestLinkChecker::keptConnections() {
    QFETCH(LinkServer::KeepAlive, keepAlive);
    QFETCH(int, maxConnections);
    LinkServer server;
    server.setKeepAlive(keepAlive);
    QList<QByteArray> addresses;
    for (int i = 0; i < 30; ++i)
        addresses.append(server.url("/ok?" + QByteArray::number(i)));
    addresses += {server.url("/nohead", "127.0.0.2"), server.url("/missing", "127.0.0.2")};
    LinkChecker checker;
    checker.setTimeoutMs(10000);
    check(checker, addresses);
    for (const QByteArray &address : addresses.mid(0, 31))
        QCOMPARE(checker.results().value(address).reason, QStringLiteral("OK (200 OK)"));
    QCOMPARE(checker.results().value(server.url("/missing", "127.0.0.2")).status, 404);
    QCOMPARE(server.requests(), 33);
    QVERIFY2(server.maxOpenPerHost() <= LinkRules::maxPerHost,
             QByteArray::number(server.maxOpenPerHost()).constData());
    QVERIFY2(server.connections() <= maxConnections,
             QByteArray::number(server.connections()).constData());
    // The check's end closes what it kept.
    QTRY_COMPARE(server.openNow(), 0);
    QVERIFY(!server.sawCredentials());
}

void TestLinkChecker::cancelAndDestroyDuringEndlessHeader_data() {
    QTest::addColumn<bool>("destroyOnly");
    QTest::newRow("cancel") << false;
    QTest::newRow("destruction") << true;
}

void TestLinkChecker::cancelAndDestroyDuringEndlessHeader() {
    QFETCH(bool, destroyOnly);
    FloodServer flood(FloodServer::Flood::HeaderLine);
    LinkServer good;
    auto checker = std::make_unique<LinkChecker>();
    checker->setTimeoutMs(10000);
    checker->start({flood.url("/flood"), good.url("/silent", "127.0.0.2")});
    QTRY_COMPARE(flood.requests(), 1);
    QTRY_COMPARE(good.openNow(), 1);
    QElapsedTimer clock;
    clock.start();
    if (!destroyOnly)
        checker->cancel();
    checker.reset();
    // Waiting on a network thread took 5 s here.
    QVERIFY2(clock.elapsed() < 1000, QByteArray::number(clock.elapsed()).constData());
    QTRY_COMPARE(flood.openNow(), 0);
    QTRY_COMPARE(good.openNow(), 0);
}

QTEST_GUILESS_MAIN(TestLinkChecker)
#include "tst_linkchecker.moc"
