#include "fetch.h"
#include "portplaceholders.h"
#include "scriptedexchange.h"
#include "scriptedserver.h"
#include "text/textlines.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using Pieces = ScriptedServer::Pieces;

namespace {

// A literal with NUL bytes in it, whole.
template <size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

QByteArray request(const QByteArray &path, const QByteArray &host, const QByteArray &auth = {}) {
    QByteArray r = "GET " + path +
                   " HTTP/1.0\r\n"
                   "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                   "User-Agent: Mozilla/3.0 (compatible)\r\n"
                   "Host: " +
                   host + "\r\n";
    if (!auth.isEmpty())
        r += "Authorization: Basic " + auth + "\r\n";
    return r + "\r\n";
}

QByteArray summary(const QByteArray &name, const QByteArray &location, const QByteArray &type,
                   const QByteArray &reason, const QByteArray &dns = "127.0.0.1") {
    return "--- HTTP Header Overall: ---\n    Document Name: " + name +
           "\n    Document Location: " + location + "\n    DNS Result: " + dns +
           "\n    Content Type: " + type + "\n    Reason Phrase: " + reason + "\n";
}

const QByteArray done = "*** Request Done (No Errors) \n";

const QList<Pieces> everyPiecing{Pieces::Whole, Pieces::ByteByByte, Pieces::SplitInCrLf};

} // namespace

class TestHttpExchange final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exchange_data();
    void exchange();
    void hostileReplies_data();
    void hostileReplies();
    void relocationsAreBounded();
    void failedConnections_data();
    void failedConnections();
    void abort_data();
    void abort();
    void getDuringFetchRunsNested();
    void noHostFailsAtOnce();
    void userLinesFollowTheOrigin_data();
    void userLinesFollowTheOrigin();
};

void TestHttpExchange::exchange_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("failure");

    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    const QByteArray okLog = "HTTP/1.1 200 OK\nContent-Type: text/plain\n";

    QTest::newRow("status line and fields")
        << QByteArray("127.0.0.1:%P/dir/page.htm?x=/1#f  ")
        << QList<QByteArray>{bytes("HTTP/1.1 200 Fine Thanks\r\nServer: t\r\n"
                                   "Content-Type: Text/HTML; Charset=UTF-8\r\n"
                                   "NoColonHere\r\nContent-Length: 2\r\n\r\n<p>\0\xff\r\nx")}
        << QList<QByteArray>{request("/dir/page.htm?x=/1#f  ", "127.0.0.1")}
        << "HTTP/1.1 200 Fine Thanks\nServer: t\nContent-Type: Text/HTML; Charset=UTF-8\n"
           "NoColonHere\nContent-Length: 2\n" +
               summary("1#f  ", "127.0.0.1:%P/dir/page.htm?x=/1#f  ", "text/html; charset=utf-8",
                       "Fine Thanks") +
               done
        << bytes("<p>\0\xff\r\nx") << 0;
    QTest::newRow("headerless <HTML>")
        << QByteArray("http://127.0.0.1:%P") << QList<QByteArray>{"<hTmL><body>\r\nsecond\nthird"}
        << QList<QByteArray>{request("/", "127.0.0.1")}
        << summary("document.htm", "http://127.0.0.1:%P", "text/html", "") + done
        << QByteArray("<hTmL><body>\r\nsecond\nthird") << 0;
    QTest::newRow("204 without body")
        << QByteArray("127.0.0.1:%P/a/") << QList<QByteArray>{"HTTP/1.0 204 No Content\r\n\r\n"}
        << QList<QByteArray>{request("/a/", "127.0.0.1")}
        << "HTTP/1.0 204 No Content\n" + summary("a", "127.0.0.1:%P/a/", "", "No Content") + done
        << QByteArray() << 0;
    QTest::newRow("304 without body")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{"HTTP/1.1 304 Not Modified\n\n"}
        << QList<QByteArray>{request("/", "127.0.0.1")}
        << "HTTP/1.1 304 Not Modified\n" +
               summary("document.htm", "127.0.0.1:%P/", "", "Not Modified") + done
        << QByteArray() << 0;
    QTest::newRow("cookies")
        << QByteArray("127.0.0.1:%P/c")
        << QList<QByteArray>{"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\n"
                             "set-cookie:b=2\r\nContent-Type: text/plain\r\n\r\nbody"}
        << QList<QByteArray>{request("/c", "127.0.0.1")}
        << "*** Vantorel Message: Coocie Received\n*** Coocie Data: a=1; Path=/\n"
           "*** Accepted: Yes\n*** Vantorel Message: Coocie Received\n*** Coocie Data: b=2\n"
           "*** Accepted: Yes\nHTTP/1.1 200 OK\nSet-Cookie: a=1; Path=/\nset-cookie:b=2\n"
           "Content-Type: text/plain\n" +
               summary("c", "127.0.0.1:%P/c", "text/plain", "OK") + done
        << QByteArray("body") << 0;
    // A tab is whitespace inside a field: the cookie's line keeps it as the header line does.
    QTest::newRow("cookie holding a tab")
        << QByteArray("127.0.0.1:%P/c")
        << QList<QByteArray>{"HTTP/1.1 200 OK\r\nSet-Cookie: blankdomain\t=sure\r\n\r\nbody"}
        << QList<QByteArray>{request("/c", "127.0.0.1")}
        << "*** Vantorel Message: Coocie Received\n*** Coocie Data: blankdomain\t=sure\n"
           "*** Accepted: Yes\nHTTP/1.1 200 OK\nSet-Cookie: blankdomain\t=sure\n" +
               summary("c", "127.0.0.1:%P/c", "", "OK") + done
        << QByteArray("body") << 0;
    QTest::newRow("404 with body")
        << QByteArray("127.0.0.1:%P/missing")
        << QList<
               QByteArray>{"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>gone</h1>"}
        << QList<QByteArray>{request("/missing", "127.0.0.1")}
        << "HTTP/1.1 404 Not Found\nContent-Type: text/html\n" +
               summary("missing", "127.0.0.1:%P/missing", "text/html", "Not Found") + done
        << QByteArray("<h1>gone</h1>") << 404;
    QTest::newRow(".exe served as HTML")
        << QByteArray("127.0.0.1:%P/bin/Setup.EXE")
        << QList<QByteArray>{"HTTP/1.0 200 OK\r\nContent-Type: TEXT/HTML\r\n\r\n<html>"}
        << QList<QByteArray>{request("/bin/Setup.EXE", "127.0.0.1")}
        << "HTTP/1.0 200 OK\nContent-Type: TEXT/HTML\n" +
               summary("Setup.htm", "127.0.0.1:%P/bin/Setup.EXE", "text/html", "OK") + done
        << QByteArray("<html>") << 0;
    QTest::newRow("status code not a number")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{"HTTP/1.1 2x0 Odd\r\n\r\nz"}
        << QList<QByteArray>{request("/", "127.0.0.1")}
        << "HTTP/1.1 2x0 Odd\n" + summary("document.htm", "127.0.0.1:%P/", "", "") + done
        << QByteArray("z") << 0;

    const QByteArray moved = "HTTP/1.1 302 Moved\r\nLocation: ";
    QTest::newRow("relocation to a path")
        << QByteArray("127.0.0.1:%P/old")
        << QList<QByteArray>{moved + "/new/\r\n\r\ndropped", ok + "new"}
        << QList<QByteArray>{request("/old", "127.0.0.1"), request("/new/", "127.0.0.1")}
        << "HTTP/1.1 302 Moved\nLocation: /new/\n" +
               summary("old", "http://127.0.0.1/new/", "", "Moved") +
               "*** Vantorel Message: URL Redirection\n*** from: 127.0.0.1:%P/old\n"
               "*** to: http://127.0.0.1/new/\nHTTP/1.1 302 Moved\nLocation: /new/\n" +
               okLog + summary("old", "http://127.0.0.1/new/", "text/plain", "OK") + done
        << QByteArray("new") << 0;
    QTest::newRow("relocation to another host with port")
        << QByteArray("127.0.0.1:%P/")
        << QList<QByteArray>{moved + "http://localhost:%P\r\n\r\n", ok}
        << QList<QByteArray>{request("/", "127.0.0.1"), request("/", "localhost")}
        << "HTTP/1.1 302 Moved\nLocation: http://localhost:%P\n" +
               summary("document.htm", "http://localhost", "", "Moved") +
               "*** Vantorel Message: URL Redirection\n*** from: 127.0.0.1:%P/\n"
               "*** to: http://localhost\nHTTP/1.1 302 Moved\nLocation: http://localhost:%P\n" +
               okLog + summary("document.htm", "http://localhost", "text/plain", "OK") + done
        << QByteArray() << 0;
    QTest::newRow("relocation without port keeps the port")
        << QByteArray("127.0.0.1:%P/")
        << QList<QByteArray>{moved + "http://localhost/x?y\r\n\r\n", ok}
        << QList<QByteArray>{request("/", "127.0.0.1"), request("/x?y", "localhost")}
        << "HTTP/1.1 302 Moved\nLocation: http://localhost/x?y\n" +
               summary("document.htm", "http://localhost/x?y", "", "Moved") +
               "*** Vantorel Message: URL Redirection\n*** from: 127.0.0.1:%P/\n"
               "*** to: http://localhost/x?y\nHTTP/1.1 302 Moved\n"
               "Location: http://localhost/x?y\n" +
               okLog + summary("document.htm", "http://localhost/x?y", "text/plain", "OK") + done
        << QByteArray() << 0;
    QTest::newRow("two relocations: bare name, then path")
        << QByteArray("127.0.0.1:%P/a/b.htm")
        << QList<QByteArray>{moved + "next.htm\r\n\r\n", moved + "/last\r\n\r\n", ok + "end"}
        << QList<QByteArray>{request("/a/b.htm", "127.0.0.1"),
                             request("http://127.0.0.1/next.htm", "127.0.0.1"),
                             request("/last", "127.0.0.1")}
        << "HTTP/1.1 302 Moved\nLocation: next.htm\n" +
               summary("b.htm", "http://127.0.0.1/next.htm", "", "Moved") +
               "*** Vantorel Message: URL Redirection\n*** from: 127.0.0.1:%P/a/b.htm\n"
               "*** to: http://127.0.0.1/next.htm\n"
               "HTTP/1.1 302 Moved\nLocation: next.htm\nHTTP/1.1 302 Moved\nLocation: /last\n" +
               summary("b.htm", "http://127.0.0.1/last", "", "Moved") +
               "*** Vantorel Message: URL Redirection\n*** from: 127.0.0.1:%P/a/b.htm\n"
               "*** to: http://127.0.0.1/last\n"
               "HTTP/1.1 302 Moved\nLocation: next.htm\nHTTP/1.1 302 Moved\nLocation: /last\n" +
               okLog + summary("b.htm", "http://127.0.0.1/last", "text/plain", "OK") + done
        << QByteArray("end") << 0;
    QTest::newRow("credentials only to the named host, never shown")
        << QByteArray("http://me:s3cret@127.0.0.1:%P/p")
        << QList<QByteArray>{moved + "/q\r\n\r\n", moved + "http://localhost:%P/r\r\n\r\n", ok}
        << QList<QByteArray>{request("/p", "127.0.0.1", "bWU6czNjcmV0"),
                             request("/q", "127.0.0.1", "bWU6czNjcmV0"), request("/r", "localhost")}
        << "HTTP/1.1 302 Moved\nLocation: /q\n" + summary("p", "http://127.0.0.1/q", "", "Moved") +
               "*** Vantorel Message: URL Redirection\n"
               "*** from: http://me:****@127.0.0.1:%P/p\n*** to: http://127.0.0.1/q\n"
               "HTTP/1.1 302 Moved\nLocation: /q\nHTTP/1.1 302 Moved\n"
               "Location: http://localhost:%P/r\n" +
               summary("p", "http://localhost/r", "", "Moved") +
               "*** Vantorel Message: URL Redirection\n"
               "*** from: http://me:****@127.0.0.1:%P/p\n*** to: http://localhost/r\n"
               "HTTP/1.1 302 Moved\nLocation: /q\nHTTP/1.1 302 Moved\n"
               "Location: http://localhost:%P/r\n" +
               okLog + summary("p", "http://localhost/r", "text/plain", "OK") + done
        << QByteArray() << 0;

    const QByteArray longLine(ResponseReader::maxLineLength + 10, 'a');
    QTest::newRow("header line past the bound")
        << QByteArray("127.0.0.1:%P/")
        << QList<QByteArray>{"HTTP/1.1 200 OK\r\nX-Long: " + longLine + "\r\n\r\nbody"}
        << QList<QByteArray>{request("/", "127.0.0.1")}
        << QByteArray("*** Vantorel Message: Header line longer than 65536 bytes\n"
                      "*** Request Error #10040\n")
        << QByteArray() << 404;
    QTest::newRow("one long headerless line")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{"<html>" + longLine}
        << QList<QByteArray>{request("/", "127.0.0.1")}
        << summary("document.htm", "127.0.0.1:%P/", "text/html", "") + done << "<html>" + longLine
        << 0;
}

void TestHttpExchange::exchange() {
    QFETCH(QByteArray, address);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, document);
    QFETCH(int, failure);
    ScriptedExchange exchange(address, replies, {}, log, document, failure, requests, {});
    exchange.piecings = everyPiecing;
    exchange.check();
}

void TestHttpExchange::hostileReplies_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QList<QByteArray>>("otherReplies"); // from the server at %Q
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QList<QByteArray>>("otherRequests");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("idleTimeout"); // milliseconds; the server then keeps the connection

    const QByteArray cut = "*** Vantorel Message: Connection closed before the end of the header\n"
                           "*** Request Error #10054\n";
    const QByteArray tooLong =
        "*** Vantorel Message: Header longer than 1048576 bytes or 10000 lines\n"
        "*** Request Error #10040\n";
    const QByteArray silent = "*** Vantorel Message: Nothing received for 0.25 seconds\n"
                              "*** Request Error #10060\n";
    const QList<QByteArray> one{request("/", "127.0.0.1")};
    const QList<QByteArray> none;

    QTest::newRow("closed after a header line")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{"HTTP/1.1 200 OK\r\nServer: t\r\n"}
        << none << one << none << "HTTP/1.1 200 OK\nServer: t\n" + cut << QByteArray() << 404 << 0;
    QTest::newRow("closed inside a header line")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{"HTTP/1.1 200 OK\r\nServer: t\r"}
        << none << one << none << "HTTP/1.1 200 OK\nServer: t\n" + cut << QByteArray() << 404 << 0;
    QTest::newRow("closed without a byte")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{""} << none << one << none << cut
        << QByteArray() << 404 << 0;
    QTest::newRow("headerless document without a line end")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{"<HTML>x"} << none << one << none
        << summary("document.htm", "127.0.0.1:%P/", "text/html", "") + done << QByteArray("<HTML>x")
        << 0 << 0;

    // Lines each under the line bound that together pass the header's bound in bytes, then in
    // lines; the last line that fits still passes. The lines within the bound are shown.
    const QByteArray fill = "X-Fill: " + QByteArray(60000, 'f');
    QByteArray bigHeader = "HTTP/1.1 200 OK\r\n";
    QByteArray bigHeaderLog = "HTTP/1.1 200 OK\n";
    while (bigHeader.size() + fill.size() + 2 <= ResponseReader::maxHeaderBytes) {
        bigHeader += fill + "\r\n";
        bigHeaderLog += fill + "\n";
    }
    bigHeader += fill + "\r\n";
    QTest::newRow("header past its bound in bytes")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{bigHeader + "\r\nbody"} << none << one
        << none << bigHeaderLog + tooLong << QByteArray() << 404 << 0;
    QByteArray manyLines = "HTTP/1.1 200 OK\r\n";
    QByteArray manyLinesLog = "HTTP/1.1 200 OK\n";
    for (int i = 1; i < ResponseReader::maxHeaderLines; ++i) {
        manyLines += "X: y\r\n";
        manyLinesLog += "X: y\n";
    }
    QTest::newRow("header at its bound in lines")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{manyLines + "\r\nbody"} << none << one
        << none << manyLinesLog + summary("document.htm", "127.0.0.1:%P/", "", "OK") + done
        << QByteArray("body") << 0 << 0;
    QTest::newRow("header past its bound in lines")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{manyLines + "X: y\r\n\r\nbody"} << none
        << one << none << manyLinesLog + tooLong << QByteArray() << 404 << 0;

    QTest::newRow("silent peer") << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{""} << none
                                 << one << none << silent << QByteArray() << 404 << 250;
    QTest::newRow("peer silent inside the document")
        << QByteArray("127.0.0.1:%P/") << QList<QByteArray>{"HTTP/1.0 200 OK\r\n\r\npart"} << none
        << one << none
        << "HTTP/1.0 200 OK\n" + summary("document.htm", "127.0.0.1:%P/", "", "OK") + silent
        << QByteArray("part") << 404 << 250;

    const QByteArray moved = "HTTP/1.1 302 Moved\r\nLocation: ";
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    const QByteArray okLog = "HTTP/1.1 200 OK\nContent-Type: text/plain\n";
    const QByteArray from = "*** Vantorel Message: URL Redirection\n"
                            "*** from: http://me:****@127.0.0.1:%P/p\n";
    QTest::newRow("credentials not sent to another port of the host")
        << QByteArray("http://me:s3cret@127.0.0.1:%P/p")
        << QList<QByteArray>{moved + "http://127.0.0.1:%Q/r\r\n\r\n"} << QList<QByteArray>{ok}
        << QList<QByteArray>{request("/p", "127.0.0.1", "bWU6czNjcmV0")}
        << QList<QByteArray>{request("/r", "127.0.0.1")}
        << "HTTP/1.1 302 Moved\nLocation: http://127.0.0.1:%Q/r\n" +
               summary("p", "http://127.0.0.1/r", "", "Moved") + from +
               "*** to: http://127.0.0.1/r\nHTTP/1.1 302 Moved\n"
               "Location: http://127.0.0.1:%Q/r\n" +
               okLog + summary("p", "http://127.0.0.1/r", "text/plain", "OK") + done
        << QByteArray() << 0 << 0;
    // Another scheme of the same host (http -> https) is covered by the TLS exchange tests.

    const QByteArray refused =
        "*** Vantorel Message: The address holds a line break (CR or LF); nothing was sent\n"
        "*** Request Error #10022\n";
    QTest::newRow("injected header line in the address")
        << QByteArray("127.0.0.1:%P/?x\r\nX-Injected: 1\r\n") << QList<QByteArray>{ok} << none
        << none << none << refused << QByteArray() << 404 << 0;
    QTest::newRow("trailing line feed in the address")
        << QByteArray("127.0.0.1:%P/page.htm\n") << QList<QByteArray>{ok} << none << none << none
        << refused << QByteArray() << 404 << 0;
}

void TestHttpExchange::hostileReplies() {
    QFETCH(QByteArray, address);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QList<QByteArray>, otherReplies);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QList<QByteArray>, otherRequests);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, document);
    QFETCH(int, failure);
    QFETCH(int, idleTimeout);
    ScriptedExchange exchange(address, replies, otherReplies, log, document, failure, requests,
                              otherRequests);
    exchange.piecings = everyPiecing;
    exchange.keepOpen = idleTimeout > 0;
    exchange.setUpClient = [idleTimeout](THttpCli &client) {
        RequestOptions options;
        options.idleTimeoutMs = idleTimeout;
        client.setOptions(options);
    };
    exchange.check();
}

void TestHttpExchange::relocationsAreBounded() {
    ScriptedServer server({}, Pieces::Whole);
    server.setReplies(QList<QByteArray>(THttpCli::maxRelocations + 5,
                                        "HTTP/1.1 301 Again\r\nLocation: /loop\r\n\r\n"));
    Fetch fetch;
    fetch.get("127.0.0.1:" + QByteArray::number(server.port()) + "/loop");
    QCOMPARE(fetch.target.lines.count("*** Vantorel Message: URL Redirection"),
             THttpCli::maxRelocations);
    QCOMPARE(server.requests().size(), THttpCli::maxRelocations + 1);
    QCOMPARE(fetch.target.lines.mid(fetch.target.lines.size() - 2),
             (QList<QByteArray>{"*** Vantorel Message: Too many relocations (more than 20)",
                                "*** Request Error #10062"}));
    QCOMPARE(fetch.failure, 404);
}

void TestHttpExchange::failedConnections_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("log");

    // A port that was just free: nothing listens there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QByteArray closedPort = QByteArray::number(probe.serverPort());
    probe.close();

    // An invalid name fails in the resolver itself, without asking any name server.
    QTest::newRow("host not found")
        << QByteArray("http://bad..name/") << QByteArray("*** Request Error #11001");
    QTest::newRow("connection refused")
        << "127.0.0.1:" + closedPort << QByteArray("*** Request Error #10061");
    QTest::newRow("port not a number")
        << QByteArray("127.0.0.1:8o/") << QByteArray("*** Request Error #10049");
}

void TestHttpExchange::failedConnections() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, log);
    Fetch fetch;
    fetch.get(address);
    QCOMPARE(fetch.target.lines, QList<QByteArray>{log});
    QCOMPARE(fetch.target.document, QByteArray());
    QCOMPARE(fetch.failure, 404);
    QCOMPARE(fetch.target.overlayHides, 1);
}

void TestHttpExchange::abort_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("documentEnds");

    QTest::newRow("during the header")
        << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie: k=v\r\n")
        << QByteArray("*** Vantorel Message: Coocie Received\n*** Coocie Data: k=v\n"
                      "*** Accepted: Yes\n*** Request Error #3\n")
        << QByteArray() << 0;
    QTest::newRow("during the document")
        << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie: k=v\r\n\r\npart")
        << "*** Vantorel Message: Coocie Received\n*** Coocie Data: k=v\n*** Accepted: Yes\n"
           "HTTP/1.1 200 OK\nSet-Cookie: k=v\n" +
               summary("document.htm", "127.0.0.1:%P/", "", "OK") + "*** Request Error #3\n"
        << QByteArray("part") << 1;
    // A reply of 400 or more never ends as a document (no history step), even when cut short.
    QTest::newRow("during an error document")
        << QByteArray("HTTP/1.1 404 Not Found\r\n\r\npart")
        << "HTTP/1.1 404 Not Found\n" + summary("document.htm", "127.0.0.1:%P/", "", "Not Found") +
               "*** Request Error #3\n"
        << QByteArray("part") << 0;
}

void TestHttpExchange::abort() {
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, document);
    QFETCH(int, documentEnds);

    ScriptedServer server({reply}, Pieces::Whole);
    server.setKeepOpen(true);
    Fetch fetch;
    QSignalSpy docEnds(&fetch.client, &THttpCli::OnDocEnd);
    // The cancel arrives as a user's click would: as an event after the data seen so far.
    auto cancelLater = [&] {
        QTimer::singleShot(0, &fetch.client, [&] { fetch.client.Abort(); });
    };
    connect(&fetch.client, document.isEmpty() ? &THttpCli::OnHeaderData : &THttpCli::OnHeaderEnd,
            &fetch.client, cancelLater);
    const QByteArray address = "127.0.0.1:" + QByteArray::number(server.port()) + "/";
    fetch.get(address);

    QCOMPARE(TextLines::lineForm(fetch.target.lines),
             TextLines::lineForm(TextLines::split(withPorts(log, {{"%P", server.port()}}))));
    QCOMPARE(fetch.target.document, document);
    QCOMPARE(docEnds.size(), documentEnds);
    QCOMPARE(fetch.failure, 404);
    QCOMPARE(fetch.client.StatusCode(), 404);
    fetch.client.Abort(); // idle: no effect
    QCOMPARE(docEnds.size(), documentEnds);
}

void TestHttpExchange::getDuringFetchRunsNested() {
    // A new Go! while a fetch waits: Abort, then a new Get inside the old one's wait. The outer
    // Get returns only after the inner one, judging by the client's values at that moment.
    ScriptedServer hanging({"HTTP/1.1 200 OK\r\n\r\nfirst"}, Pieces::Whole);
    hanging.setKeepOpen(true);
    ScriptedServer second({"HTTP/1.1 200 OK\r\n\r\nsecond"}, Pieces::Whole);
    const QByteArray secondAddress = "127.0.0.1:" + QByteArray::number(second.port()) + "/2";

    Fetch fetch;
    bool innerReturned = false;
    int innerFailure = -1;
    connect(&fetch.client, &THttpCli::OnDocData, &fetch.client, [&] {
        QTimer::singleShot(0, &fetch.client, [&] {
            if (innerFailure >= 0)
                return;
            fetch.client.Abort();
            fetch.target.lines.append("--- new fetch ---");
            fetch.target.document.clear();
            innerFailure = 0;
            fetch.client.setURL(secondAddress);
            fetch.target.address = secondAddress;
            fetch.client.Get();
            innerReturned = true;
        });
    });
    fetch.get("127.0.0.1:" + QByteArray::number(hanging.port()) + "/1");

    QVERIFY(innerReturned);
    QCOMPARE(fetch.failure, 0);
    QCOMPARE(fetch.target.document, QByteArray("second"));
    const QList<QByteArray> &lines = fetch.target.lines;
    const qsizetype split = lines.indexOf("--- new fetch ---");
    QVERIFY(split > 0);
    QCOMPARE(lines.at(split - 1), QByteArray("*** Request Error #3"));
    QCOMPARE(lines.constLast(), QByteArray("*** Request Done (No Errors) "));
    QCOMPARE(lines.at(split + 1), QByteArray("HTTP/1.1 200 OK"));
}

void TestHttpExchange::noHostFailsAtOnce() {
    for (const QByteArray &address : {QByteArray("/local/path"), QByteArray("file:///etc/x")}) {
        Fetch fetch;
        QSignalSpy done(&fetch.client, &THttpCli::OnRequestDone);
        fetch.get(address);
        QCOMPARE(fetch.failure, 404);
        QCOMPARE(done.size(), 0);
        QVERIFY(fetch.target.lines.isEmpty());
        QVERIFY(!fetch.client.busy());
    }
}

void TestHttpExchange::userLinesFollowTheOrigin_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<bool>("credentialsAtSecondHop");

    // An address without a user sends the user's own credential lines all the same.
    QTest::newRow("no user, same origin")
        << QByteArray("http://127.0.0.1:%P/p") << QByteArray("/q") << true;
    QTest::newRow("user, same origin")
        << QByteArray("http://me:pw@127.0.0.1:%P/p") << QByteArray("/q") << true;
    QTest::newRow("no user, another host")
        << QByteArray("http://127.0.0.1:%P/p") << QByteArray("http://localhost:%P/q") << false;
    QTest::newRow("host in capitals is the same origin")
        << QByteArray("http://LOCALHOST:%P/p") << QByteArray("http://localhost:%P/q") << true;
}

// The user's Authorization and Cookie lines go to the typed scheme, host and port on every hop
// there, and to no other; the other added lines go everywhere.
void TestHttpExchange::userLinesFollowTheOrigin() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, location);
    QFETCH(bool, credentialsAtSecondHop);
    ScriptedServer server({}, Pieces::Whole);
    const PortPlaceholders ports{{"%P", server.port()}};
    server.setReplies({withPorts("HTTP/1.1 302 Moved\r\nLocation: " + location + "\r\n\r\n", ports),
                       "HTTP/1.1 200 OK\r\n\r\nok"});
    Fetch fetch;
    RequestOptions options;
    options.profile = RequestOptions::Profile::Custom;
    options.headerLines = {"X-Debug-Token: abc123", "Authorization: Bearer secret-token-42",
                           "Cookie: session=s3cr3t"};
    fetch.client.setOptions(options);
    fetch.get(withPorts(address, ports));
    QCOMPARE(fetch.failure, 0);
    QCOMPARE(server.requests().size(), 2);
    for (int hop = 0; hop < 2; ++hop) {
        const QByteArray &sent = server.requests().at(hop);
        const bool credentials = hop == 0 || credentialsAtSecondHop;
        QVERIFY2(sent.contains("\r\nX-Debug-Token: abc123\r\n"), sent.constData());
        QCOMPARE(sent.contains("\r\nAuthorization: Bearer secret-token-42\r\n"), credentials);
        QCOMPARE(sent.contains("\r\nCookie: session=s3cr3t\r\n"), credentials);
    }
}

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_httpexchange.moc"
