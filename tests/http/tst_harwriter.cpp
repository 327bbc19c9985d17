#include "common/filebytes.h"
#include "harcheck.h"
#include "http/harwriter.h"

#include <QBuffer>
#include <QTest>

namespace {

template <size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

QString fixture(const char *name) {
    return QStringLiteral(VANTOREL_TEST_DATA "/har/") + QLatin1String(name);
}

QDateTime at(const char *iso) {
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs);
}

// A relocation with the masked credentials, a query, cookies taken and refused, and header lines
// a HAR viewer would not expect.
HopTiming relocation() {
    HopTiming h;
    h.address = "http://me:****@example.test:8080/old?q=1&r=a%20b&flag";
    h.url = "http://example.test:8080/old?q=1&r=a%20b&flag#frag";
    h.host = "example.test";
    h.remoteAddress = "192.0.2.7";
    h.remotePort = 8080;
    h.requestLines = {"GET /old?q=1&r=a%20b&flag HTTP/1.0", "Accept: */*",
                      "User-Agent: Mozilla/3.0 (compatible)", "Host: example.test:8080",
                      "Authorization: Basic ****"};
    h.requestBytes = 151;
    h.responseLines = {"HTTP/1.1 302 Found",
                       "Location: https://example.test/new",
                       "Set-Cookie: id=7; Path=/",
                       "Set-Cookie: bad",
                       "X-Spaces:    padded ",
                       "no colon line",
                       ":empty name"};
    h.cookies = {{"id=7; Path=/", true}, {"bad", false}};
    h.location = "https://example.test/new";
    h.statusCode = 302;
    h.reasonPhrase = "Found";
    h.headerBytes = 163;
    h.started = at("2026-12-17T15:00:00.123Z");
    h.lookupDone = 100;
    h.connected = 300;
    h.requestSent = 2800;
    h.firstByte = 10001;
    h.lastByte = 10500;
    h.ended = 10600;
    h.end = HopTiming::End::Relocated;
    return h;
}

// A TLS page with every byte value in a header line, UTF-8 and broken UTF-8 in the client's own
// texts, and a document of a million bytes.
HopTiming tlsPage() {
    HopTiming h;
    h.address = "https://example.test/new";
    h.url = "https://example.test/new";
    h.host = "example.test";
    h.remoteAddress = "192.0.2.7";
    h.remotePort = 443;
    h.tls = true;
    h.tlsVersion = "TLSv1.3";
    h.tlsCipher = "TLS_AES_256_GCM_SHA384";
    h.certificateSubject = "CN=B\xc3\xbc"
                           "cher.example";
    h.certificateIssuer = "CN=\"Test\" \\ CA";
    h.certificateNames = {"B\xc3\xbc"
                          "cher.example",
                          "127.0.0.1"};
    h.certificateValidFrom = "2026-12-17";
    h.certificateValidUntil = "2056-12-09";
    h.certificateFaults = {"The certificate is self-signed, and untrusted"};
    h.requestLines = {"GET /new HTTP/1.0", "Host: example.test"};
    h.requestBytes = 40;
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    h.responseLines = {"HTTP/1.0 200 OK", "Content-Type: text/html; charset=\"x\"",
                       "X-Every: " + every, bytes("X-Nul: a\0b\x7f\x80\xff")};
    h.contentType = "text/html; charset=\"x\"";
    h.statusCode = 200;
    h.reasonPhrase = "OK";
    h.headerBytes = 1234;
    h.documentBytes = 1000000;
    h.started = at("2026-12-17T15:00:00.150Z");
    h.lookupDone = 100;
    h.connected = 350;
    h.tlsDone = 9100;
    h.requestSent = 9150;
    h.firstByte = 123456;
    h.lastByte = 2345678;
    h.ended = 2345700;
    h.end = HopTiming::End::Done;
    h.messages = {"Certificate fault ignored (insecure): self-signed \xe2\x80\x94 B\xc3\xbc"
                  "cher",
                  "broken \xff\xfe utf-8 \xc3"};
    return h;
}

// Connecting failed: the address the lookup gave is still the hop's.
HopTiming refused() {
    HopTiming h;
    h.address = "http://127.0.0.1:1/";
    h.url = "http://127.0.0.1:1/";
    h.host = "127.0.0.1";
    h.remoteAddress = "127.0.0.1";
    h.remotePort = 1;
    h.started = at("2026-12-17T15:00:01.000Z");
    h.lookupDone = 40;
    h.ended = 900;
    h.end = HopTiming::End::Failed;
    h.error = 10061;
    h.messages = {"Connection refused"};
    return h;
}

// Cancelled during the lookup.
HopTiming abortedLookup() {
    HopTiming h;
    h.address = "http://slow.example/";
    h.url = "http://slow.example/";
    h.host = "slow.example";
    h.started = at("2026-12-17T15:00:02.000Z");
    h.ended = 30000;
    h.end = HopTiming::End::Aborted;
    h.error = 3;
    return h;
}

// A reply without a header: its first line is the document's.
HopTiming headerless() {
    HopTiming h;
    h.address = "http://old.example/";
    h.url = "http://old.example/";
    h.host = "old.example";
    h.remoteAddress = "192.0.2.9";
    h.remotePort = 80;
    h.requestLines = {"GET / HTTP/1.0"};
    h.requestBytes = 18;
    h.responseLines = {"<html>first line"};
    h.contentType = "text/html";
    h.documentBytes = 17;
    h.started = at("2026-12-17T15:00:03.000Z");
    h.lookupDone = 5;
    h.connected = 70;
    h.requestSent = 75;
    h.firstByte = 80;
    h.lastByte = 95;
    h.ended = 96;
    h.end = HopTiming::End::Done;
    return h;
}

// Sizes past what a double holds as an exact integer, and a hop still waiting for its reply.
HopTiming hugeRunning() {
    HopTiming h;
    h.address = "http://big.example/";
    h.url = "http://big.example/";
    h.host = "big.example";
    h.remoteAddress = "192.0.2.10";
    h.remotePort = 80;
    h.requestLines = {"GET / HTTP/1.0"};
    h.requestBytes = 18;
    h.headerBytes = 9007199254740993;
    h.documentBytes = 20000000000000000;
    h.responseLines = {"HTTP/1.0 200 OK"};
    h.statusCode = 200;
    h.reasonPhrase = "OK";
    h.started = at("2026-12-17T15:00:04.000Z");
    h.lookupDone = 1;
    h.connected = 2;
    h.requestSent = 3;
    return h;
}

// A status line that is nothing but the version, and an empty header line.
HopTiming bareStatus() {
    HopTiming h = headerless();
    h.responseLines = {"HTTP/1.1", "", "X-Empty:"};
    h.contentType.clear();
    h.statusCode = 0;
    return h;
}

// A device that takes `room` bytes and refuses the rest, and notes its largest single write.
class LimitedDevice final : public QIODevice {
public:
    explicit LimitedDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray bytes;
    qint64 largestWrite = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        largestWrite = std::max(largestWrite, size);
        if (bytes.size() + size > m_room)
            return -1;
        bytes.append(data, size);
        return size;
    }

private:
    qint64 m_room;
};

// Hops of 960 KB of header each: lines of 60,000 control bytes.
QList<HopTiming> heavyHops() {
    HopTiming h = headerless();
    h.responseLines = {"HTTP/1.0 302 Found"};
    for (int i = 0; i < 16; ++i)
        h.responseLines.append("X-Line: " + QByteArray(60000, '\x01'));
    return QList<HopTiming>(3, h);
}

// A hop with the given phase ends (microseconds; -1: not reached) that ended at `ended`.
HopTiming timed(bool tls, qint64 lookupDone, qint64 connected, qint64 tlsDone, qint64 requestSent,
                qint64 firstByte, qint64 lastByte, qint64 ended) {
    HopTiming h = refused();
    h.tls = tls;
    h.lookupDone = lookupDone;
    h.connected = connected;
    h.tlsDone = tlsDone;
    h.requestSent = requestSent;
    h.firstByte = firstByte;
    h.lastByte = lastByte;
    h.ended = ended;
    return h;
}

} // namespace

class TestHarWriter final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytes_data();
    void bytes();
    void timings_data();
    void timings();
    void streamed_data();
    void streamed();
};

void TestHarWriter::bytes_data() {
    QTest::addColumn<QList<HopTiming>>("hops");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("relocation to a TLS page")
        << QList<HopTiming>{relocation(), tlsPage()} << fixture("relocation-tls.har");
    QTest::newRow("refused") << QList<HopTiming>{refused()} << fixture("refused.har");
    QTest::newRow("aborted lookup")
        << QList<HopTiming>{abortedLookup()} << fixture("aborted-lookup.har");
    QTest::newRow("headerless, huge and running")
        << QList<HopTiming>{headerless(), hugeRunning()} << fixture("headerless-running.har");
    QTest::newRow("bare status line")
        << QList<HopTiming>{bareStatus()} << fixture("bare-status.har");
    QTest::newRow("no hop") << QList<HopTiming>{} << fixture("empty.har");
}

// The archive's exact bytes.
void TestHarWriter::bytes() {
    QFETCH(QList<HopTiming>, hops);
    QFETCH(QString, fixture);
    const QByteArray har = HarWriter::write(hops, "Vantorel Pro", "1.0 \xc3\xa9");
    QCOMPARE(harProblems(har), QStringList());
    QCOMPARE(har, readFile(fixture));
}

void TestHarWriter::timings_data() {
    QTest::addColumn<HopTiming>("hop");
    // dns, connect, ssl, send, wait, receive and time, in milliseconds.
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("plain, done") << timed(false, 1000, 3000, -1, 3500, 10000, 12000, 12100)
                                 << QList<double>{1, 2, -1, 0.5, 6.5, 2, 12};
    QTest::newRow("https, done") << timed(true, 1000, 3000, 9000, 9100, 20000, 20000, 20100)
                                 << QList<double>{1, 8, 6, 0.1, 10.9, 0, 20};
    // The phase the hop was in when it ended carries the rest of its time.
    QTest::newRow("timed out waiting for the reply")
        << timed(false, 1000, 3000, -1, 3500, -1, -1, 1003500)
        << QList<double>{1, 2, -1, 0.5, 1000, 0, 1003.5};
    QTest::newRow("reply stalled, then timed out")
        << timed(false, 1000, 3000, -1, 3500, 10000, 2010000, 2010000)
        << QList<double>{1, 2, -1, 0.5, 6.5, 2000, 2010};
    QTest::newRow("handshake timed out") << timed(true, 1000, 3000, -1, -1, -1, -1, 3003000)
                                         << QList<double>{1, 3002, 3000, 0, 0, 0, 3003};
    QTest::newRow("refused") << timed(false, 40, -1, -1, -1, -1, -1, 900)
                             << QList<double>{0.04, 0.86, -1, 0, 0, 0, 0.9};
    QTest::newRow("https refused")
        << timed(true, 40, -1, -1, -1, -1, -1, 900) << QList<double>{0.04, 0.86, -1, 0, 0, 0, 0.9};
    QTest::newRow("lookup cancelled")
        << timed(false, -1, -1, -1, -1, -1, -1, 30000) << QList<double>{30, -1, -1, 0, 0, 0, 30};
    // Still waiting: a phase without an end yet counts nothing.
    QTest::newRow("running") << timed(false, 1000, 3000, -1, 3500, -1, -1, -1)
                             << QList<double>{1, 2, -1, 0.5, 0, 0, 3.5};
}

void TestHarWriter::timings() {
    QFETCH(HopTiming, hop);
    QFETCH(QList<double>, expected);
    const QByteArray har = HarWriter::write({hop}, "Vantorel Pro", "1.0");
    QCOMPARE(harProblems(har), QStringList());
    const QJsonObject entry = harEntries(har).at(0).toObject();
    const QJsonObject timings = entry.value(QStringLiteral("timings")).toObject();
    QList<double> actual;
    for (const char *name : {"dns", "connect", "ssl", "send", "wait", "receive"})
        actual.append(timings.value(QLatin1String(name)).toDouble());
    actual.append(entry.value(QStringLiteral("time")).toDouble());
    QCOMPARE(actual, expected);
    QCOMPARE(timings.value(QStringLiteral("blocked")).toDouble(), -1.0);
    // The lookup's result, also when connecting to it failed.
    QCOMPARE(entry.value(QStringLiteral("serverIPAddress")).toString(),
             QStringLiteral("127.0.0.1"));
}

void TestHarWriter::streamed_data() {
    QTest::addColumn<QList<HopTiming>>("hops");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("written");
    const QList<HopTiming> ordinary{relocation(), tlsPage()};
    QTest::newRow("ordinary") << ordinary << qint64(1) << true;
    QTest::newRow("ordinary, no room") << ordinary << qint64(0) << false;
    QTest::newRow("ordinary, cut in the first entry") << ordinary << qint64(2000) << false;
    QTest::newRow("heavy") << heavyHops() << qint64(1) << true;
    QTest::newRow("heavy, cut midway") << heavyHops() << qint64(15000000) << false;
}

// The archive goes to the device in pieces while it is made, never as one block, and a device
// that refuses bytes makes it fail.
void TestHarWriter::streamed() {
    QFETCH(QList<HopTiming>, hops);
    QFETCH(qint64, room);
    QFETCH(bool, written);
    const QByteArray whole = HarWriter::write(hops, "Vantorel Pro", "1.0");
    LimitedDevice device(written ? whole.size() : room);
    QCOMPARE(HarWriter::write(&device, hops, "Vantorel Pro", "1.0"), written);
    if (written)
        QCOMPARE(device.bytes, whole);
    else
        QVERIFY(device.bytes.size() <= room);
    QVERIFY2(device.largestWrite <= 128 * 1024, qPrintable(QString::number(device.largestWrite)));
}

QTEST_GUILESS_MAIN(TestHarWriter)
#include "tst_harwriter.moc"
