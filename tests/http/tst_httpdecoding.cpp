#include "http/contentdecoder.h"
#include "http/requestprofiles.h"
#include "scriptedexchange.h"

#include <QTest>

#include <brotli/encode.h>
#include <zlib.h>

using Pieces = ScriptedServer::Pieces;
using Profile = RequestOptions::Profile;

namespace {

// windowBits: 31 a gzip member, 15 a zlib stream, -15 raw deflate.
QByteArray deflated(const QByteArray &data, int windowBits) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), 0);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray brotli(const QByteArray &data) {
    size_t size = BrotliEncoderMaxCompressedSize(static_cast<size_t>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), 0);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                          static_cast<size_t>(data.size()),
                          reinterpret_cast<const uint8_t *>(data.constData()), &size,
                          reinterpret_cast<uint8_t *>(out.data()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// The body in chunks of `size` bytes, then the last chunk.
QByteArray chunked(const QByteArray &body, qsizetype size, const QByteArray &trailer = {}) {
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += size) {
        const QByteArray piece = body.mid(at, size);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n" + trailer + "\r\n";
}

// The request's bytes are tested on their own (tst_requestprofiles); here they only have to be
// the profile's.
RequestOptions options(Profile profile, const QByteArray &method) {
    RequestOptions o;
    o.profile = profile;
    o.method = method;
    return o;
}

QByteArray profileRequest(Profile profile, const QByteArray &method) {
    return RequestProfiles::requestBlock(options(profile, method), {"127.0.0.1", 0, "/d", false},
                                         {})
        .replace("Host: 127.0.0.1:0", "Host: 127.0.0.1:%P");
}

const QByteArray designRequest =
    "GET /d HTTP/1.0\r\n"
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
    "User-Agent: Mozilla/3.0 (compatible)\r\nHost: 127.0.0.1\r\n\r\n";

QByteArray summary(const QByteArray &type, const QByteArray &reason = "OK") {
    return "--- HTTP Header Overall: ---\n    Document Name: d\n"
           "    Document Location: 127.0.0.1:%P/d\n    DNS Result: 127.0.0.1\n"
           "    Content Type: " +
           type + "\n    Reason Phrase: " + reason + "\n";
}

const QByteArray done = "*** Request Done (No Errors) \n";

QByteArray grouped(qint64 n) {
    QLocale english(QLocale::English);
    english.setNumberOptions({});
    return english.toString(n).toLatin1();
}

// Text that compresses as a page does, long enough to span several reads.
QByteArray page() {
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "<p>line " + QByteArray::number(i * 7919 % 10007) + " of the page</p>\n";
    return text;
}

} // namespace

class TestHttpDecoding final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exchange_data();
    void exchange();
    void decompressionBomb_data();
    void decompressionBomb();
};

void TestHttpDecoding::exchange_data() {
    QTest::addColumn<Profile>("profile");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("keepOpen");

    const QByteArray text = page();
    {
        // HTTP/1.1 framing and codings mean nothing to the design request: read to the close.
        const QByteArray head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                                "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\n";
        const QByteArray body = chunked(deflated("abc", 31), 4);
        QTest::newRow("1.1 reply to the design request")
            << Profile::Design << QByteArray("GET") << head + body
            << "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\nContent-Encoding: gzip\n"
               "Content-Length: 3\n" +
                   summary("") + done
            << body << body << 0 << false;
    }
    {
        // Extensions, blanks before them, upper-case hex, a kept connection.
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n";
        const QByteArray body = "3;name=v\r\nabc\r\n0A \t;x\r\n0123456789\r\n0\r\n\r\n";
        QTest::newRow("chunked, extensions, kept open")
            << Profile::Browser << QByteArray("GET") << head + body + "NEXT REPLY"
            << "HTTP/1.1 200 OK\nContent-Type: text/plain\nTransfer-Encoding: chunked\n" +
                   summary("text/plain") + "    Decoded: chunked: 40 -> 13 bytes\n" + done
            << body << QByteArray("abc0123456789") << 0 << true;
    }
    {
        const QByteArray head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray body = chunked("hello", 2, "X-Checksum: 1\r\nX-Late: a b\r\n");
        QTest::newRow("trailers logged as header lines")
            << Profile::Crawler << QByteArray("GET") << head + body
            << "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n" + summary("") +
                   "X-Checksum: 1\nX-Late: a b\n    Decoded: chunked: " +
                   QByteArray::number(body.size()) + " -> 5 bytes\n" + done
            << body << QByteArray("hello") << 0 << false;
    }
    {
        const QByteArray body = deflated(text, 31);
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n";
        QTest::newRow("gzip by Content-Length, kept open")
            << Profile::Browser << QByteArray("GET") << head + body + "garbage after"
            << "HTTP/1.1 200 OK\nContent-Encoding: gzip\nContent-Length: " +
                   QByteArray::number(body.size()) + "\n" + summary("") +
                   "    Decoded: gzip: " + grouped(body.size()) + " -> " + grouped(text.size()) +
                   " bytes\n" + done
            << body << text << 0 << true;
    }
    {
        const QByteArray body = chunked(brotli(text), 1000);
        QTest::newRow("chunked br")
            << Profile::Browser << QByteArray("GET")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Encoding: br\r\n\r\n" +
                   body
            << "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\nContent-Encoding: br\n" + summary("") +
                   "    Decoded: chunked, br: " + grouped(body.size()) + " -> " +
                   grouped(text.size()) + " bytes\n" + done
            << body << text << 0 << false;
    }
    {
        // Both forms servers send as "deflate", and two codings undone in the reverse order.
        const QByteArray raw = deflated("plain deflate", -15);
        QTest::newRow("raw deflate")
            << Profile::Browser << QByteArray("GET")
            << "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + raw
            << "HTTP/1.1 200 OK\nContent-Encoding: deflate\n" + summary("") +
                   "    Decoded: deflate: " + QByteArray::number(raw.size()) + " -> 13 bytes\n" +
                   done
            << raw << QByteArray("plain deflate") << 0 << false;
        const QByteArray both = brotli(deflated("zlib then br", 15));
        QTest::newRow("deflate, br")
            << Profile::Browser << QByteArray("GET")
            << "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Encoding: BR\r\n\r\n" + both
            << "HTTP/1.1 200 OK\nContent-Encoding: deflate\nContent-Encoding: BR\n" + summary("") +
                   "    Decoded: br, deflate: " + QByteArray::number(both.size()) +
                   " -> 12 bytes\n" + done
            << both << QByteArray("zlib then br") << 0 << false;
    }
    {
        // A valid gzip header, then a block of a type that does not exist.
        const QByteArray corrupt = QByteArray::fromHex("1f8b0800000000000003") + "\xff\xff\xff";
        QTest::newRow("corrupt gzip")
            << Profile::Browser << QByteArray("GET")
            << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + corrupt
            << "HTTP/1.1 200 OK\nContent-Encoding: gzip\n" + summary("") +
                   "*** Vantorel Message: Decoding stopped: corrupt gzip stream (invalid block "
                   "type); the raw bytes are kept\n    Decoded: gzip: 13 -> 0 bytes\n" +
                   done
            << corrupt << QByteArray() << 0 << false;
        const QByteArray cut = deflated("cut short", 31).left(10);
        QTest::newRow("gzip cut short")
            << Profile::Browser << QByteArray("GET")
            << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + cut
            << "HTTP/1.1 200 OK\nContent-Encoding: gzip\n" + summary("") +
                   "*** Vantorel Message: Decoding ended early: the gzip stream is cut short\n"
                   "    Decoded: gzip: 10 -> 0 bytes\n" +
                   done
            << cut << QByteArray() << 0 << false;
        // A coding left as it is is not reported as decoded; the framing undone still is.
        QTest::newRow("unknown coding")
            << Profile::Browser << QByteArray("GET")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: zstd\r\n\r\nzzzz")
            << "HTTP/1.1 200 OK\nContent-Encoding: zstd\n" + summary("") +
                   "*** Vantorel Message: Content coding not decoded: zstd\n" + done
            << QByteArray("zzzz") << QByteArray("zzzz") << 0 << false;
        QTest::newRow("chunked, unknown coding")
            << Profile::Browser << QByteArray("GET")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Encoding: "
                          "gzip, zstd\r\n\r\n4\r\nzzzz\r\n0\r\n\r\n")
            << "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\nContent-Encoding: gzip, zstd\n" +
                   summary("") +
                   "*** Vantorel Message: Content coding not decoded: zstd\n"
                   "    Decoded: chunked: 14 -> 4 bytes\n" +
                   done
            << QByteArray("4\r\nzzzz\r\n0\r\n\r\n") << QByteArray("zzzz") << 0 << false;
    }
    QTest::newRow("HEAD with Content-Length, kept open")
        << Profile::Browser << QByteArray("HEAD")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 1234\r\n\r\n")
        << "HTTP/1.1 200 OK\nContent-Encoding: gzip\nContent-Length: 1234\n" + summary("") + done
        << QByteArray() << QByteArray() << 0 << true;
    QTest::newRow("malformed chunk size")
        << Profile::Browser << QByteArray("GET")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\nzz\r\n")
        << "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n" + summary("") +
               "*** Vantorel Message: Malformed chunked body: chunk size is not a hexadecimal "
               "number: \"zz\" (after 11 bytes of the body)\n*** Request Error #12152\n"
        << QByteArray("2\r\nok\r\nzz\r\n") << QByteArray("ok") << 404 << true;
    QTest::newRow("chunk size past the bound")
        << Profile::Browser << QByteArray("GET")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "00001000000000000000\r\n")
        << "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n" + summary("") +
               "*** Vantorel Message: Malformed chunked body: chunk size of more than 15 hex "
               "digits (after 22 bytes of the body)\n*** Request Error #12152\n"
        << QByteArray("00001000000000000000\r\n") << QByteArray() << 404 << true;
    QTest::newRow("chunked cut by the close")
        << Profile::Browser << QByteArray("GET")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel")
        << "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n" + summary("") +
               "    Decoded: chunked: 6 -> 3 bytes\n"
               "*** Vantorel Message: Connection closed before the last chunk\n"
               "*** Request Error #10054\n"
        << QByteArray("5\r\nhel") << QByteArray("hel") << 404 << false;
}

void TestHttpDecoding::exchange() {
    QFETCH(Profile, profile);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, decoded);
    QFETCH(int, failure);
    QFETCH(bool, keepOpen);
    const QByteArray request =
        profile == Profile::Design ? designRequest : profileRequest(profile, method);
    ScriptedExchange exchange("127.0.0.1:%P/d", {reply}, {}, log, document, failure, {request}, {});
    exchange.piecings = {Pieces::Whole, Pieces::ByteByByte, Pieces::SplitInCrLf};
    exchange.keepOpen = keepOpen;
    exchange.decoded = decoded;
    exchange.setUpClient = [profile, method](THttpCli &client) {
        client.setOptions(options(profile, method));
    };
    exchange.check();
}

// A small body that decodes to far more than its bound stops with a note; what decoded before
// stays, and no more than the bound is ever held.
void TestHttpDecoding::decompressionBomb_data() {
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QByteArray>("encoded");
    const QByteArray zeros(64 << 20, '\0');
    QTest::newRow("br") << QByteArray("br") << brotli(zeros);
    QTest::newRow("gzip in gzip") << QByteArray("gzip") << deflated(deflated(zeros, 31), 31);
}

void TestHttpDecoding::decompressionBomb() {
    QFETCH(QByteArray, coding);
    QFETCH(QByteArray, encoded);
    ContentDecoder decoder(coding == "gzip" ? QList<QByteArray>{"gzip", "gzip"}
                                            : QList<QByteArray>{coding});
    QByteArray out;
    decoder.feed(encoded.constData(), encoded.size(), &out);
    QVERIFY(decoder.stopped());
    const qint64 bound = ContentDecoder::maxRatio * encoded.size() + 64 * 1024;
    QVERIFY2(out.size() <= bound, QByteArray::number(out.size()).constData());
    QVERIFY(out.size() > 0);
    QCOMPARE(out.count('\0'), out.size());
    QCOMPARE(decoder.takeNote(), "Decoding stopped: the body decodes to more than 1000 times its " +
                                     grouped(encoded.size()) +
                                     " encoded bytes so far; the raw bytes are kept");
}

QTEST_GUILESS_MAIN(TestHttpDecoding)
#include "tst_httpdecoding.moc"
