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

} // namespace

class TestHarWriter final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytes_data();
    void bytes();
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
