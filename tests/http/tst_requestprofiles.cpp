#include "http/requestprofiles.h"

#include <QTest>

Q_DECLARE_METATYPE(RequestOptions)

using Profile = RequestOptions::Profile;

namespace {

RequestOptions options(Profile profile, const QByteArray &method = "GET",
                       const QList<QByteArray> &lines = {}, const QByteArray &agent = {}) {
    RequestOptions o;
    o.profile = profile;
    o.method = method;
    o.headerLines = lines;
    o.userAgent = agent;
    return o;
}

const QByteArray browserTail =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,"
    "image/apng,*/*;q=0.8\r\n"
    "Accept-Language: en-US,en;q=0.9\r\n"
    "Accept-Encoding: gzip, deflate, br\r\n";
const QByteArray browserAgent =
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/156.0.0.0 Safari/537.36\r\n";

} // namespace

class TestRequestProfiles final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestBlock_data();
    void requestBlock();
    void faults_data();
    void faults();
    void names();
};

void TestRequestProfiles::requestBlock_data() {
    QTest::addColumn<RequestOptions>("options");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("block");

    // The design request is the original block, whatever else the options hold.
    QTest::newRow("design, lines ignored")
        << options(Profile::Design, "HEAD", {"X-A: 1"}, "agent") << false << quint16(8080)
        << QByteArray("u:p")
        << QByteArray("GET /p?q HTTP/1.0\r\n"
                      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                      "User-Agent: Mozilla/3.0 (compatible)\r\nHost: h\r\n"
                      "Authorization: Basic dTpw\r\n\r\n");
    QTest::newRow("browser, default port")
        << options(Profile::Browser) << false << quint16(80) << QByteArray()
        << "GET /p?q HTTP/1.1\r\nHost: h\r\nConnection: close\r\n" + browserAgent + browserTail +
               "\r\n";
    QTest::newRow("crawler over https on another port, credentials")
        << options(Profile::Crawler) << true << quint16(8443) << QByteArray("u:p")
        << "GET /p?q HTTP/1.1\r\nHost: h:8443\r\nConnection: close\r\n"
           "User-Agent: Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)"
           "\r\n" +
               browserTail + "Authorization: Basic dTpw\r\n\r\n";
    QTest::newRow("custom HEAD, own agent, a line replaced in place, one added")
        << options(Profile::Custom, "HEAD", {"accept-encoding: identity", "X-Test: a\tb"}, "me/1")
        << false << quint16(80) << QByteArray()
        << QByteArray("HEAD /p?q HTTP/1.1\r\nHost: h\r\nConnection: close\r\nUser-Agent: me/1\r\n"
                      "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,"
                      "image/webp,image/apng,*/*;q=0.8\r\n"
                      "Accept-Language: en-US,en;q=0.9\r\naccept-encoding: identity\r\n"
                      "X-Test: a\tb\r\n\r\n");
    QTest::newRow("custom without agent sends the browser's")
        << options(Profile::Custom) << false << quint16(80) << QByteArray()
        << "GET /p?q HTTP/1.1\r\nHost: h\r\nConnection: close\r\n" + browserAgent + browserTail +
               "\r\n";
}

void TestRequestProfiles::requestBlock() {
    QFETCH(RequestOptions, options);
    QFETCH(bool, tls);
    QFETCH(quint16, port);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, block);
    HttpRules::Target target{"h", port, "/p?q", tls};
    QCOMPARE(RequestProfiles::requestBlock(options, target,
                                           authorization.isEmpty() ? QByteArray() : authorization),
             block);
}

void TestRequestProfiles::faults_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << QByteArray("X-Forwarded-For: 1.2.3.4") << false;
    QTest::newRow("empty value") << QByteArray("X-Empty:") << false;
    QTest::newRow("CR LF injection") << QByteArray("X-A: 1\r\nHost: evil") << true;
    QTest::newRow("bare LF") << QByteArray("X-A: 1\nX-B: 2") << true;
    QTest::newRow("NUL") << QByteArray("X-A: 1\0", 7) << true;
    QTest::newRow("no colon") << QByteArray("X-A 1") << true;
    QTest::newRow("empty name") << QByteArray(": 1") << true;
    QTest::newRow("blank in name") << QByteArray("X A: 1") << true;
    QTest::newRow("Host") << QByteArray("hOsT: evil") << true;
    QTest::newRow("Connection") << QByteArray("Connection: keep-alive") << true;
    QTest::newRow("Content-Length") << QByteArray("Content-Length: 5") << true;
    QTest::newRow("Transfer-Encoding") << QByteArray("Transfer-Encoding: chunked") << true;
}

void TestRequestProfiles::faults() {
    QFETCH(QByteArray, line);
    QFETCH(bool, refused);
    QCOMPARE(!RequestProfiles::headerLineFault(line).isEmpty(), refused);
    // The same line among a custom request's options, and as its User-Agent value.
    RequestOptions o = options(Profile::Custom, "GET", {line});
    QCOMPARE(!RequestProfiles::optionsFault(o).isEmpty(), refused);
    QCOMPARE(!RequestProfiles::optionsFault(options(Profile::Design, "GET", {line})).isEmpty(),
             false);
}

void TestRequestProfiles::names() {
    // The one list holds every profile once; the command line names all but the custom one.
    QList<Profile> listed;
    for (const RequestProfiles::Entry &e : RequestProfiles::all())
        listed.append(e.profile);
    QCOMPARE(listed, (QList<Profile>{Profile::Design, Profile::Browser, Profile::Crawler,
                                     Profile::Custom}));
    for (Profile p : listed)
        QCOMPARE(RequestProfiles::fromName(RequestProfiles::name(p)), p);
    QCOMPARE(RequestProfiles::commandLineNamesText("or", true),
             QByteArray("design (default), browser or crawler"));
    QCOMPARE(RequestProfiles::commandLineNamesText("and"),
             QByteArray("design, browser and crawler"));
    QVERIFY(!RequestProfiles::fromName("Browser"));
    QVERIFY(!RequestProfiles::userAgentFault("a\rb").isEmpty());
    QVERIFY(!RequestProfiles::methodFault("POST").isEmpty());
    QCOMPARE(RequestProfiles::masked("authorization: Bearer abc"),
             QByteArray("authorization: Bearer ****"));
    QCOMPARE(RequestProfiles::masked("Authorization: secret"), QByteArray("Authorization: ****"));
    // Credentials the user added do not follow a relocation elsewhere; other lines do.
    const RequestOptions other = RequestProfiles::forOtherOrigin(
        options(Profile::Browser, "GET", {"Cookie: a=1", "X-A: 1", "authorization: x"}));
    QCOMPARE(other.headerLines, QList<QByteArray>{"X-A: 1"});
}

QTEST_APPLESS_MAIN(TestRequestProfiles)
#include "tst_requestprofiles.moc"
