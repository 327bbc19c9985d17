/*
 * Runs an HTTP client against a real nginx and against a scripted loopback peer, then compares log
 * lines, document files, archives and exit codes. The first step writes a page and a configuration
 * into a temporary directory and starts nginx on a plain and a TLS port; the tests against nginx
 * depend on those ports and on the page bytes the class keeps. Two tests drive the client in this
 * process through Fetch, the others start the command line program as a child process. The peer
 * lives in the test's own event loop, so a test using it must turn that loop while the child
 * waits.
 */
#include "common/filebytes.h"
#include "fetch.h"
#include "harcheck.h"
#include "text/textlines.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A peer that answers nothing until told; the test sends its reply piece by piece.
class TricklePeer final : public QObject {
public:
    explicit TricklePeer(QObject *parent = nullptr)
        : QObject(parent), m_server(new QTcpServer(this)) {
        // Port 0 lets the system choose a free port; url() reads the choice back.
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // A second connection would take the place of the first here, so a test makes one
            // request per peer.
            m_socket = m_server->nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this,
                    [this] { m_request += m_socket->readAll(); });
        });
    }
    // Has no scheme, and the program's log is expected to repeat it just so when no relocation
    // occurs.
    QByteArray url() const {
        return "127.0.0.1:" + QByteArray::number(m_server->serverPort()) + "/t";
    }
    // The empty line ends the header of a GET, which has no body, so this turns true once the
    // whole request is here.
    bool requested() const { return m_request.endsWith("\r\n\r\n"); }
    // Needs an accepted connection, since m_socket is null before one: wait for requested() first.
    void send(const QByteArray &bytes) {
        m_socket->write(bytes);
        m_socket->flush();
    }

private:
    QTcpServer *m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_request;
};

} // namespace

// A real server from the system, started on a free loopback port with a configuration of our own.
class TestHttpNginx final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls the tests in the order declared here, between initTestCase and
    // cleanupTestCase. A slot ending in _data supplies rows, and the slot it is named after runs
    // once for each of them.
    void initTestCase();
    void cleanupTestCase();
    void relocationAndCookie();
    void https();
    void commandLine_data();
    void commandLine();
    void archive();
    void commandLineInterrupted_data();
    void commandLineInterrupted();
    void commandLineSilentPeer();
    void commandLineSilentPeerArchive();
    void browserRequestDecoded();
    void compare_data();
    void compare();

private:
    // Without a scheme, so the client has to fall back on http by itself. The port is 0 until
    // initTestCase has set it.
    QByteArray base() const { return "127.0.0.1:" + QByteArray::number(m_port); }
    QByteArray tlsBase() const { return "https://localhost:" + QByteArray::number(m_tlsPort); }

    // Declared before m_nginx and so destroyed after it: the directory is removed when the process
    // object is already gone.
    QTemporaryDir m_dir;
    QProcess m_nginx;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    QByteArray m_page;
};

// Builds the fixture in dependent steps: find nginx, pick ports, write the page, write a
// configuration that names them, start the server, wait until it accepts. A failed check here
// keeps the tests from running.
void TestHttpNginx::initTestCase() {
    QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    // The sbin directories are often missing from an ordinary user's PATH, so they are searched as
    // a second try.
    if (nginx.isEmpty())
        nginx = QStandardPaths::findExecutable(
            QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // A skip in initTestCase skips the tests too, so a machine without nginx reports no failure.
    if (nginx.isEmpty())
        QSKIP("nginx is not installed");
    QVERIFY(m_dir.isValid());
    {
        // Both probes are open at the same time, so the system can't hand out one port twice. They
        // close at the end of this block, which frees the ports for nginx to bind.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        QTcpServer tlsProbe;
        QVERIFY(tlsProbe.listen(QHostAddress::LocalHost, 0));
        m_tlsPort = tlsProbe.serverPort();
    }
    const QString root = m_dir.filePath(QStringLiteral("www"));
    QVERIFY(QDir().mkpath(root));
    // A page with NUL bytes, invalid UTF-8 and more than a few reads' worth of bytes.
    for (int i = 0; i < 5000; ++i)
        m_page += "<p>line " + QByteArray::number(i) + QByteArray("\0\xfe\r\n", 4);
    // Each line has 8 bytes of text, the digits of its number and 4 closing bytes, so 5000 lines
    // make 40,000 + 18,890 + 20,000 = 78,890 bytes. The file must equal m_page, as later tests
    // compare sizes and bytes with it.
    QFile page(root + QStringLiteral("/new.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(m_page);
    page.close();

    const QByteArray tmp = m_dir.path().toUtf8();
    // The pid file, error log and temporary paths lie in the test's directory, so nginx needs no
    // rights to system directories. With gzip on, a page is compressed for a request that accepts
    // it. /old sets a cookie and relocates within the plain server, /tohttps relocates to the TLS
    // one, and both servers share one root.
    const QByteArray conf = "pid " + tmp + "/nginx.pid;\nerror_log " + tmp +
                            "/error.log;\nevents {}\nhttp {\n  access_log off;\n"
                            "  client_body_temp_path " +
                            tmp +
                            "/body;\n"
                            "  proxy_temp_path " +
                            tmp +
                            "/proxy;\n"
                            "  fastcgi_temp_path " +
                            tmp +
                            "/fastcgi;\n"
                            "  uwsgi_temp_path " +
                            tmp +
                            "/uwsgi;\n"
                            "  scgi_temp_path " +
                            tmp +
                            "/scgi;\n"
                            "  types { text/html html; }\n"
                            "  gzip on;\n"
                            "  server {\n    listen 127.0.0.1:" +
                            QByteArray::number(m_port) + ";\n    root " + root.toUtf8() +
                            ";\n    location = /old {\n"
                            "      add_header Set-Cookie \"session=42; Path=/\";\n"
                            "      return 302 /new.html;\n    }\n"
                            "    location = /tohttps {\n      return 302 " +
                            tlsBase() +
                            "/new.html;\n    }\n  }\n"
                            "  server {\n    listen 127.0.0.1:" +
                            QByteArray::number(m_tlsPort) +
                            " ssl;\n    ssl_certificate " VANTOREL_TEST_DATA
                            "/tls/server.pem;\n    ssl_certificate_key " VANTOREL_TEST_DATA
                            "/tls/server.key;\n    ssl_protocols TLSv1.2 TLSv1.3;\n    root " +
                            root.toUtf8() + ";\n  }\n}\n";
    QFile confFile(m_dir.filePath(QStringLiteral("nginx.conf")));
    QVERIFY(confFile.open(QIODevice::WriteOnly));
    confFile.write(conf);
    confFile.close();

    m_nginx.setProcessChannelMode(QProcess::ForwardedChannels);
    // The two directives keep nginx in the very process started here, so terminating m_nginx later
    // reaches the server itself.
    m_nginx.start(nginx,
                  {QStringLiteral("-p"), m_dir.path(), QStringLiteral("-c"), confFile.fileName(),
                   QStringLiteral("-g"), QStringLiteral("daemon off; master_process off;")});
    QVERIFY(m_nginx.waitForStarted());
    // A started process need not be listening yet. The lambda runs again at each try, waiting up
    // to 200 ms for a connection, until one succeeds or 10 seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            return s.waitForConnected(200);
        }(),
        10000);
}

void TestHttpNginx::cleanupTestCase() {
    // The process isn't running if the test was skipped before the start. Otherwise nginx gets up
    // to 5 seconds to end before its directory is removed.
    if (m_nginx.state() != QProcess::NotRunning) {
        m_nginx.terminate();
        m_nginx.waitForFinished(5000);
    }
}

void TestHttpNginx::relocationAndCookie() {
    Fetch fetch;
    fetch.get(base() + "/old");
    QCOMPARE(fetch.failure, 0);

    const QList<QByteArray> &log = fetch.target.lines;
    // The cookie lines come before the status line of the reply that carried them.
    QCOMPARE(log.mid(0, 4),
             (QList<QByteArray>{"*** Vantorel Message: Coocie Received",
                                "*** Coocie Data: session=42; Path=/", "*** Accepted: Yes",
                                "HTTP/1.1 302 Moved Temporarily"}));
    const qsizetype relocation = log.indexOf("*** Vantorel Message: URL Redirection");
    // indexOf gives -1 when the line is missing; 0 is out as well, since the cookie message holds
    // that place.
    QVERIFY(relocation > 0);
    // The address left is logged as it was typed, with its port; the new one has a scheme but no
    // port. That is a matter of the log text, as the page still arrives from the port nginx
    // listens on.
    QCOMPARE(log.mid(relocation + 1, 2), (QList<QByteArray>{"*** from: " + base() + "/old",
                                                            "*** to: http://127.0.0.1/new.html"}));
    // The summary draws on both replies: the document name comes from the address first asked for,
    // the location and the reason phrase from the final page.
    QCOMPARE(log.mid(log.size() - 7),
             (QList<QByteArray>{"--- HTTP Header Overall: ---", "    Document Name: old",
                                "    Document Location: http://127.0.0.1/new.html",
                                "    DNS Result: 127.0.0.1", "    Content Type: text/html",
                                "    Reason Phrase: OK", "*** Request Done (No Errors) "}));
    QVERIFY(log.contains("HTTP/1.1 200 OK"));
    // A length equal to the whole page shows that this request got it uncompressed.
    QVERIFY(log.contains("Content-Length: " + QByteArray::number(m_page.size())));
    QCOMPARE(fetch.target.document, m_page);
    QCOMPARE(fetch.client.StatusCode(), 200);
}

void TestHttpNginx::https() {
    // http -> https; the document bytes as the file holds them.
    Fetch fetch(QSslCertificate::fromPath(QStringLiteral(VANTOREL_TEST_DATA "/tls/ca.pem")));
    // Starts on the plain port, so a single fetch has to switch to TLS midway. The test CA passed
    // above lets the server's certificate verify.
    fetch.get(base() + "/tohttps");
    QCOMPARE(fetch.failure, 0);

    const QList<QByteArray> &log = fetch.target.lines;
    // The summary is one line longer than for plain HTTP, so the last seven lines now begin at the
    // document name. The two lines between the TLS line and the closing one are not compared.
    QCOMPARE(log.mid(log.size() - 7, 4),
             (QList<QByteArray>{
                 "    Document Name: tohttps", "    Document Location: https://localhost/new.html",
                 "    DNS Result: 127.0.0.1",
                 "    TLS: TLSv1.3 TLS_AES_256_GCM_SHA384, certificate CN=localhost, "
                 "issued by CN=Vantorel Test CA, valid until 2056-12-09"}));
    QCOMPARE(log.constLast(), QByteArray("*** Request Done (No Errors) "));
    QCOMPARE(fetch.target.document, m_page);
    QCOMPARE(fetch.client.Hops().size(), 2);
    QCOMPARE(fetch.client.Hops().constLast().documentBytes, m_page.size());
}

// Exit codes in these rows: 0 when the page arrived, 1 when the request failed or got an error
// status, 2 when the arguments can't be used. An empty lastLine means no standard output at all;
// document says whether the page must be in the file.
void TestHttpNginx::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<bool>("document");

    const QString b = QString::fromUtf8(base());
    QTest::newRow("relocated page")
        << QStringList{QStringLiteral("http"), b + QStringLiteral("/old")} << 0
        << QByteArray("*** Request Done (No Errors) ") << true;
    // A 404 is a complete exchange, so the log ends without an error, yet the exit code is 1.
    QTest::newRow("missing page") << QStringList{QStringLiteral("http"),
                                                 b + QStringLiteral("/none")}
                                  << 1 << QByteArray("*** Request Done (No Errors) ") << false;
    QTest::newRow("no host") << QStringList{QStringLiteral("http"), QStringLiteral("/x")} << 1
                             << QByteArray() << false;
    QTest::newRow("usage") << QStringList{QStringLiteral("http")} << 2 << QByteArray() << false;

    const QString t = QString::fromUtf8(tlsBase());
    const QString ca = QStringLiteral(VANTOREL_TEST_DATA "/tls/ca.pem");
    QTest::newRow("https with the test CA")
        << QStringList{QStringLiteral("http"), t + QStringLiteral("/new.html"),
                       QStringLiteral("--cacert"), ca}
        << 0 << QByteArray("*** Request Done (No Errors) ") << true;
    // 12045 is also what certificateFaultNumbers in the rules test expects for an issuer that
    // can't be found locally.
    QTest::newRow("https, CA unknown")
        << QStringList{QStringLiteral("http"), t + QStringLiteral("/new.html")} << 1
        << QByteArray("*** Request Error #12045") << false;
    QTest::newRow("https, insecure")
        << QStringList{QStringLiteral("http"), t + QStringLiteral("/new.html"),
                       QStringLiteral("--insecure")}
        << 0 << QByteArray("*** Request Done (No Errors) ") << true;
    QTest::newRow("CA file without a certificate")
        << QStringList{QStringLiteral("http"), t, QStringLiteral("--cacert"),
                       QStringLiteral(VANTOREL_TEST_DATA "/tls/make-certs.sh")}
        << 1 << QByteArray() << false;
    QTest::newRow("timeout not a number")
        << QStringList{QStringLiteral("http"), b, QStringLiteral("--timeout"), QStringLiteral("x")}
        << 2 << QByteArray() << false;
}

void TestHttpNginx::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, lastLine);
    QFETCH(bool, document);

    const QString documentPath = m_dir.filePath(QStringLiteral("document.out"));
    // A document left by an earlier row would let a row that writes nothing pass.
    QFile::remove(documentPath);
    QProcess cli;
    cli.start(QStringLiteral(VANTOREL_CLI),
              arguments + QStringList{QStringLiteral("--document"), documentPath});
    // Blocking works here because nginx is a process of its own; a TricklePeer could not answer
    // meanwhile.
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
    const QByteArray out = cli.readAllStandardOutput();
    if (lastLine.isEmpty()) {
        QCOMPARE(out, QByteArray());
        return;
    }
    // The log as "Save HTTP Log" writes it: every line followed by CR LF.
    QVERIFY(out.endsWith(lastLine + "\r\n"));
    QCOMPARE(TextLines::lineForm(TextLines::split(out)), out);
    if (document) {
        QFile f(documentPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared as bytes: the NULs and the invalid UTF-8 in the page would reveal any handling
        // as text.
        QCOMPARE(f.readAll(), m_page);
    }
    // A certificate fault is never passed silently.
    if (arguments.contains(QStringLiteral("--insecure")))
        QVERIFY(
            out.startsWith("*** Vantorel Message: Certificate fault ignored (insecure): "
                           "The issuer certificate of a locally looked up certificate could "
                           "not be found; No certificates could be verified (host: "
                           "localhost); presented: CN=localhost, names localhost, 127.0.0.1, "
                           "issued by CN=Vantorel Test CA, valid 2026-12-17 to 2056-12-09\r\n"));
}

void TestHttpNginx::archive() {
    const QString harPath = m_dir.filePath(QStringLiteral("fetch.har"));
    QProcess cli;
    cli.start(QStringLiteral(VANTOREL_CLI),
              {QStringLiteral("http"), QString::fromUtf8(base()) + QStringLiteral("/tohttps"),
               QStringLiteral("--har"), harPath, QStringLiteral("--cacert"),
               QStringLiteral(VANTOREL_TEST_DATA "/tls/ca.pem")});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 0);
    // Standard output stays the log.
    QVERIFY(cli.readAllStandardOutput().endsWith("*** Request Done (No Errors) \r\n"));
    QFile file(harPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray har = file.readAll();
    QCOMPARE(harProblems(har), QStringList());
    const QJsonArray entries = harEntries(har);
    // One entry for each hop, in the order they were made: the 302 first, then the page.
    QCOMPARE(entries.size(), 2);
    const QJsonObject moved = entries.at(0).toObject().value(QStringLiteral("response")).toObject();
    const QJsonObject page = entries.at(1).toObject().value(QStringLiteral("response")).toObject();
    QCOMPARE(moved.value(QStringLiteral("status")).toInt(), 302);
    // The archive keeps the port in the redirect address, unlike the log, which leaves it out.
    QCOMPARE(moved.value(QStringLiteral("redirectURL")).toString(),
             QString::fromUtf8(tlsBase()) + QStringLiteral("/new.html"));
    QCOMPARE(page.value(QStringLiteral("status")).toInt(), 200);
    QCOMPARE(page.value(QStringLiteral("bodySize")).toInt(), m_page.size());
    QCOMPARE(entries.at(1).toObject().value(QStringLiteral("_rawHeaderLines")).toArray().first(),
             QStringLiteral("HTTP/1.1 200 OK"));
}

void TestHttpNginx::commandLineInterrupted_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    // 128 plus the signal's number, as shells report it: 128 + 2 = 130 here and 128 + 15 = 143 for
    // SIGTERM.
    QTest::newRow("SIGINT") << SIGINT << 130;
    QTest::newRow("SIGTERM") << SIGTERM << 143;
}

void TestHttpNginx::commandLineInterrupted() {
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    // A trickling document is in the file as it arrives, and stays there when interrupted.
    TricklePeer peer;
    const QString documentPath = m_dir.filePath(QStringLiteral("trickle.out"));
    QProcess cli;
    cli.start(QStringLiteral(VANTOREL_CLI),
              {QStringLiteral("http"), QString::fromLatin1(peer.url()),
               QStringLiteral("--document"), documentPath});
    // The QTRY macros turn the event loop while they wait, which the peer needs to accept the
    // connection and read the request.
    QTRY_VERIFY(peer.requested());
    // With no length announced, the document runs until the connection closes. The peer keeps it
    // open, so the program is still receiving when the signal comes.
    peer.send("HTTP/1.0 200 OK\r\n\r\nfirst ");
    // Waiting for the first piece before sending the second shows that the program writes as it
    // receives and not at the end.
    QTRY_COMPARE(readFile(documentPath), QByteArray("first "));
    peer.send("second");
    QTRY_COMPARE(readFile(documentPath), QByteArray("first second"));
    ::kill(static_cast<pid_t>(cli.processId()), signal);
    QVERIFY(cli.waitForFinished(10000));
    // A process killed by the signal itself would count as a crash, so a normal exit means that
    // the program handled the signal.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
    // The summary is written even after an interruption, but no closing line follows, neither done
    // nor error. The content type is empty because the reply had no such field.
    QCOMPARE(cli.readAllStandardOutput(),
             "HTTP/1.0 200 OK\r\n--- HTTP Header Overall: ---\r\n    Document Name: t\r\n"
             "    Document Location: " +
                 peer.url() +
                 "\r\n    DNS Result: 127.0.0.1\r\n    Content Type: \r\n"
                 "    Reason Phrase: OK\r\n");
    QCOMPARE(readFile(documentPath), QByteArray("first second"));
}

void TestHttpNginx::commandLineSilentPeer() {
    TricklePeer peer;
    QProcess cli;
    cli.start(QStringLiteral(VANTOREL_CLI),
              {QStringLiteral("http"), QString::fromLatin1(peer.url()), QStringLiteral("--timeout"),
               QStringLiteral("0.3")});
    // The peer runs in this event loop: wait by turning it.
    QTRY_COMPARE_WITH_TIMEOUT(cli.state(), QProcess::NotRunning, 10000);
    // The request did arrive, so the time ran out waiting for the reply and not while connecting.
    QVERIFY(peer.requested());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 1);
    // There is no summary block, since not even a status line came.
    QCOMPARE(cli.readAllStandardOutput(),
             QByteArray("*** Vantorel Message: Nothing received for 0.3 seconds\r\n"
                        "*** Request Error #10060\r\n"));
}

// The archive of a request that timed out waiting for its reply: the wait holds the rest, so the
// entry's time is the whole request, and it is at least the timeout.
void TestHttpNginx::commandLineSilentPeerArchive() {
    TricklePeer peer;
    const QString harPath = m_dir.filePath(QStringLiteral("silent.har"));
    QProcess cli;
    cli.start(QStringLiteral(VANTOREL_CLI),
              {QStringLiteral("http"), QString::fromLatin1(peer.url()), QStringLiteral("--timeout"),
               QStringLiteral("0.3"), QStringLiteral("--har"), harPath});
    QTRY_COMPARE_WITH_TIMEOUT(cli.state(), QProcess::NotRunning, 10000);
    QCOMPARE(cli.exitCode(), 1);
    const QByteArray har = readFile(harPath);
    QCOMPARE(harProblems(har), QStringList());
    const QJsonObject entry = harEntries(har).at(0).toObject();
    const QJsonObject timings = entry.value(QStringLiteral("timings")).toObject();
    const double time = entry.value(QStringLiteral("time")).toDouble();
    // Archive times are in milliseconds, so the timeout of 0.3 seconds is 300.
    QVERIFY2(time >= 300, qPrintable(QString::number(time)));
    // Half is a loose bound that leaves room for connecting and sending: a total of 310 needs a
    // wait of at least 155.
    QVERIFY(timings.value(QStringLiteral("wait")).toDouble() >= time / 2);
    QCOMPARE(timings.value(QStringLiteral("receive")).toDouble(), 0.0);
    QCOMPARE(entry.value(QStringLiteral("_vantorel")).toObject().value(QStringLiteral("error")),
             10060);
}

// nginx compresses for the browser request (chunked, gzip): the raw file keeps the wire bytes,
// the decoded one the page, and the log sums it up; the archive gives the request as sent and the
// decoded size.
void TestHttpNginx::browserRequestDecoded() {
    const QString raw = m_dir.filePath(QStringLiteral("raw.out"));
    const QString har = m_dir.filePath(QStringLiteral("browser.har"));
    const QString decoded = m_dir.filePath(QStringLiteral("decoded.out"));
    QProcess cli;
    cli.start(QStringLiteral(VANTOREL_CLI),
              {QStringLiteral("http"), QString::fromUtf8(base()) + QStringLiteral("/new.html"),
               QStringLiteral("--as"), QStringLiteral("browser"), QStringLiteral("--document"), raw,
               QStringLiteral("--decoded"), decoded, QStringLiteral("--har"), har});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 0);
    const QList<QByteArray> log = TextLines::split(cli.readAllStandardOutput());
    QVERIFY(log.contains("Content-Encoding: gzip"));
    QFile rawFile(raw);
    QFile decodedFile(decoded);
    QVERIFY(rawFile.open(QIODevice::ReadOnly) && decodedFile.open(QIODevice::ReadOnly));
    const QByteArray wire = rawFile.readAll();
    QCOMPARE(decodedFile.readAll(), m_page);
    // Guards against passing without compression: the 78,890 bytes must have shrunk to less than
    // 39,445.
    QVERIFY(wire.size() < m_page.size() / 2);
    QLocale english(QLocale::English);
    // With the options cleared, digits are grouped by commas, so 78890 reads 78,890 whatever the
    // machine's own locale is.
    english.setNumberOptions({});
    QCOMPARE(log.mid(log.size() - 2),
             (QList<QByteArray>{
                 "    Decoded: chunked, gzip: " + english.toString(wire.size()).toLatin1() +
                     " -> " + english.toString(m_page.size()).toLatin1() + " bytes",
                 "*** Request Done (No Errors) "}));
    QFile harFile(har);
    QVERIFY(harFile.open(QIODevice::ReadOnly));
    const QJsonObject entry = QJsonDocument::fromJson(harFile.readAll())
                                  .object()[QStringLiteral("log")]
                                  .toObject()[QStringLiteral("entries")]
                                  .toArray()
                                  .first()
                                  .toObject();
    const QJsonObject request = entry[QStringLiteral("request")].toObject();
    QCOMPARE(request[QStringLiteral("httpVersion")].toString(), QStringLiteral("HTTP/1.1"));
    QCOMPARE(request[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    QVERIFY(request[QStringLiteral("headers")].toArray().contains(
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Accept-Encoding")},
                    {QStringLiteral("value"), QStringLiteral("gzip, deflate, br")}}));
    const QJsonObject content =
        entry[QStringLiteral("response")].toObject()[QStringLiteral("content")].toObject();
    QCOMPARE(content[QStringLiteral("size")].toInteger(), m_page.size());
    // The archive's compression is the number of bytes saved: the page size less the size of the
    // raw file.
    QCOMPARE(content[QStringLiteral("compression")].toInteger(), m_page.size() - wire.size());
}

void TestHttpNginx::compare_data() {
    QTest::addColumn<QString>("profiles");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("verdict");
    // Exit code 0 goes with equal replies and 3 with a difference in the headers alone, so a
    // script can tell the two apart.
    QTest::newRow("browser, crawler")
        << QStringLiteral("browser,crawler") << 0 << QByteArray("Verdict: same");
    // Only the browser request is compressed: the same page with other framing fields.
    QTest::newRow("design, browser") << QStringLiteral("design,browser") << 3
                                     << QByteArray("Verdict: same content, headers differ");
}

void TestHttpNginx::compare() {
    QFETCH(QString, profiles);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, verdict);
    QProcess cli;
    // Starting at /old sends both profiles through the relocation, which the status line below
    // depends on.
    cli.start(QStringLiteral(VANTOREL_CLI),
              {QStringLiteral("http"), QString::fromUtf8(base()) + QStringLiteral("/old"),
               QStringLiteral("--compare"), profiles});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), exitCode);
    const QList<QByteArray> out = TextLines::split(cli.readAllStandardOutput());
    // Keeps the fixed indexes below inside the list.
    QVERIFY(out.size() > 4);
    // The status reached through the relocation, after the relocation's own.
    QCOMPARE(
        out.at(1),
        QByteArray("  Status: 302 Moved Temporarily -> 200 OK | 302 Moved Temporarily -> 200 OK"));
    const QByteArray page = "http://" + base() + "/new.html";
    // One value per profile with a bar between them. Here the address keeps its port, unlike the
    // location in the normal log.
    QCOMPARE(out.at(2), "  Final address: " + page + " | " + page);
    QCOMPARE(out.constLast(), verdict);
}

// Provides a main without a GUI: no display is needed, but sockets and processes still get their
// event loop.
QTEST_GUILESS_MAIN(TestHttpNginx)
#include "tst_httpnginx.moc"
