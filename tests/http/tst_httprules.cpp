/*
 * Checks the HTTP rules that need no network: link summaries and findings, the curl command for a
 * request, reading and relocating addresses, fault numbers, announced lengths and the reply
 * reader. A _data slot lists inputs with their expected results, and the slot it serves calls the
 * tested function for one row at a time. Expected values are written out, so a changed wording or
 * rule shows up as a failing row. A helper drives the reader over a list of reads and turns its
 * events into one byte string, so replies cut in different ways can be compared by equality. The
 * tests share no state.
 */
#include "common/findingrowtext.h"
#include "http/curlcommand.h"
#include "http/httprules.h"
#include "http/linkfindings.h"
#include "http/linksummary.h"
#include "http/responsereader.h"
#include "http/tlserrors.h"
#include "text/addressreader.h"

#include <QTest>

namespace {

// Everything the reader yields for the given reads and then the end of the input, document
// pieces joined.
QByteArray readAll(QList<QByteArray> reads) {
    // One reader serves the whole call, since a line begun in one read may end in a later one.
    ResponseReader reader;
    QByteArray out;
    // The empty read added here stands for the end of the input. The list was passed by value, so
    // the caller's own stays as it is.
    reads.append(QByteArray());
    for (const QByteArray &read : std::as_const(reads)) {
        // The last read is found by its address and not by being empty: an empty read in the
        // middle must not end the input.
        if (&read == &reads.constLast())
            reader.endInput();
        qsizetype offset = 0;
        for (;;) {
            // next() gives one event per call and reports the bytes it used, so the rest of the
            // same read is offered again until None comes.
            qsizetype used = 0;
            const auto event = reader.next(read.constData() + offset, read.size() - offset, &used);
            offset += used;
            if (event == ResponseReader::Event::None)
                break;
            switch (event) {
            case ResponseReader::Event::Line:
                // Events are written in brackets and document bytes without, so a line S, an empty
                // line and z give [line S][end]z.
                out += "[line " + reader.line() + "]";
                break;
            case ResponseReader::Event::HeaderEnd:
                out += reader.headerless() ? "[end without header]" : "[end]";
                break;
            case ResponseReader::Event::Document:
                // A piece must have at least one byte and at most maxPiece. The marker appears in
                // no expected text, so a wrong size fails the comparison.
                if (reader.documentSize() < 1 || reader.documentSize() > ResponseReader::maxPiece)
                    out += "[bad piece size]";
                out += QByteArray(reader.documentData(), reader.documentSize());
                break;
            case ResponseReader::Event::LineTooLong:
                out += "[too long]";
                break;
            case ResponseReader::Event::HeaderTooLong:
                out += "[header too long]";
                break;
            case ResponseReader::Event::HeaderCut:
                out += "[cut]";
                break;
            // None has already left the loop above, so this case isn't reached.
            case ResponseReader::Event::None:
                break;
            }
        }
    }
    return out;
}

} // namespace

class TestHttpRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The slots run in this order, each _data slot before the one it serves. linkFindings and
    // certificateFaultNumbers have no rows and run once.
    void linkSummary_data();
    void linkSummary();
    void linkFindings();
    void curlCommand_data();
    void curlCommand();
    void addressAndDocumentName_data();
    void addressAndDocumentName();
    void relocation_data();
    void relocation();
    void schemes_data();
    void schemes();
    void certificateFaultNumbers();
    void announcedLength_data();
    void announcedLength();
    void readerIgnoresHowBytesAreCut_data();
    void readerIgnoresHowBytesAreCut();
};

void TestHttpRules::linkSummary_data() {
    QTest::addColumn<QList<LinkVerdict>>("verdicts");
    QTest::addColumn<QString>("text");
    // The counts that lead somewhere, as "key=words".
    QTest::addColumn<QStringList>("counts");
    using V = LinkVerdict;
    // A count of zero stands in the text but has no key, so checked=2 is the one entry expected
    // here.
    QTest::newRow("nothing wrong")
        << QList<V>{V::Ok, V::Ok} << QStringLiteral("0 broken, 0 warnings of 2")
        << QStringList{QStringLiteral("checked=2")};
    // Four kinds of broken, OtherHost as the one warning and one Ok give 4 + 1 + 1 = 6 checked.
    // NotChecked stays out of that sum and is named after it.
    QTest::newRow("every kind of broken, one warning, not checked apart")
        << QList<V>{V::ClientError, V::ServerError, V::NoAnswer,  V::CertificateFault,
                    V::OtherHost,   V::Ok,          V::NotChecked}
        << QStringLiteral("4 broken, 1 warning of 6; 1 not checked")
        << QStringList{QStringLiteral("broken=4 broken"), QStringLiteral("warnings=1 warning"),
                       QStringLiteral("checked=6"), QStringLiteral("not-checked=1 not checked")};
    QTest::newRow("thousands") << QList<V>(2000, V::Ok)
                               << QStringLiteral("0 broken, 0 warnings of 2,000")
                               << QStringList{QStringLiteral("checked=2,000")};
    // With nothing checked, the checked count is zero as well and loses its key.
    QTest::newRow("nothing checked")
        << QList<V>{V::NotChecked} << QStringLiteral("0 broken, 0 warnings of 0; 1 not checked")
        << QStringList{QStringLiteral("not-checked=1 not checked")};
}

void TestHttpRules::linkSummary() {
    QFETCH(QList<LinkVerdict>, verdicts);
    QFETCH(QString, text);
    QFETCH(QStringList, counts);
    QHash<QByteArray, LinkResult> results;
    for (int i = 0; i < verdicts.size(); ++i) {
        LinkResult r;
        r.verdict = verdicts.at(i);
        // Each verdict gets an address of its own, because equal keys would replace one another in
        // the hash and lower the counts.
        results.insert("http://h/" + QByteArray::number(i), r);
    }
    QCOMPARE(LinkSummary::text(results), text);
    const SummaryParts parts = LinkSummary::parts(results);
    // The parts put together must read exactly as the text, so the two forms can't drift apart.
    QCOMPARE(SummaryPart::joined(parts), text);
    QStringList keyed;
    for (const SummaryPart &part : parts) {
        // Parts without a key are passed over here; the comparison above has already covered their
        // words.
        if (!part.key.isEmpty())
            keyed.append(QString::fromUtf8(part.key) + QLatin1Char('=') + part.text);
    }
    QCOMPARE(keyed, counts);
    QCOMPARE(LinkSummary::cancelled(1200, 2000),
             QStringLiteral("Link check cancelled: 1,200 of 2,000 checked"));
}

// The verdicts: one row per address the check answered, as the summary counts them, with every
// line that shows it (equal, or folded into by the lists' duplicate rule) or none; passwords
// masked.
void TestHttpRules::linkFindings() {
    // The final address stays empty unless a row needs one; in the expected text it follows the
    // reason after an arrow.
    const auto result = [](LinkVerdict verdict, const QString &reason,
                           const QByteArray &finalAddress = {}) {
        LinkResult r;
        r.verdict = verdict;
        r.reason = reason;
        r.finalAddress = finalAddress;
        return r;
    };
    // A QHash keeps no order, so the order of the rows expected below can't come from here. It
    // matches the order of first use in the list of uses.
    const QHash<QByteArray, LinkResult> results{
        {"http://h/ok", result(LinkVerdict::Ok, QStringLiteral("OK (200 OK)"))},
        {"http://h/missing",
         result(LinkVerdict::ClientError, QStringLiteral("client error (404 Not Found)"))},
        {"http://h/map", result(LinkVerdict::ServerError,
                                QStringLiteral("server error (500 Internal Server Error)"))},
        {"http://u:pw@h/away",
         result(LinkVerdict::OtherHost, QStringLiteral("OK (200 OK)"), "http://u:pw@g/ok")},
        {"mailto:a@h", result(LinkVerdict::NotChecked,
                              QStringLiteral("not checked (not an http or https address)"))},
    };
    const QList<AddressUse> uses{
        {"hyperlinks", "http://h/ok", "a 1", "fine"},
        {"hyperlinks", "http://h/missing", "a 1", "gone"},
        {"hyperlinks", "http://h/map", "area 1", "Map"},
        {"hyperlinks", "http://u:pw@h/away", "a 1", "away"},
        {"hyperlinks", "mailto:a@h", "a 1", "mail"},
        {"hyperlinks", "http://h/unanswered", "a 1", "later"},
        {"images", "http://h/ok", "img 1", "pic"},
    };
    const QList<LinkFindings::List> lists{
        {"hyperlinks",
         QStringLiteral("Hyperlinks"),
         {"http://h/ok", "http://h/MISSING?page=2", "http://u:pw@h/away", "mailto:a@h",
          "http://h/unanswered"}},
        {"images", QStringLiteral("Images"), {"http://h/ok"}}};
    QStringList shown;
    for (const FindingRow &row : LinkFindings::rows(lists, uses, results))
        shown.append(findingRowText(row));
    // The number pairs are list and line counted from 0, and the words after them count lines from
    // 1: 0:2 is Hyperlinks 3 and 1:0 is Images 1.
    QCOMPARE(
        shown,
        (QStringList{
            QStringLiteral("fine 0:0,1:0 Hyperlinks 1, Images 1|OK|http://h/ok|OK (200 OK)|a 1, "
                           "img 1"),
            QStringLiteral("broken 0:1 Hyperlinks 2|client error|http://h/missing|client "
                           "error (404 Not Found)|a 1"),
            QStringLiteral("broken - none|server error|http://h/map|server error (500 "
                           "Internal Server Error)|area 1"),
            QStringLiteral("warnings 0:2 Hyperlinks 3|redirected to another "
                           "host|http://u:****@h/away|OK (200 OK) -> http://u:****@g/ok|a 1"),
            QStringLiteral("not-checked 0:3 Hyperlinks 4|not checked|mailto:a@h|not checked "
                           "(not an http or https address)|a 1"),
        }));
    // As many headings as there are fields between the bars in each text above.
    QCOMPARE(LinkFindings::headers().size(), 5);
}

void TestHttpRules::curlCommand_data() {
    QTest::addColumn<QList<QByteArray>>("requestLines");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("command");
    // The version option follows the request line: HTTP/1.0 gives --http1.0, while HTTP/1.1 gives
    // none in the rows below. The header fields keep their order, and the address keeps its port
    // although the Host field has none.
    QTest::newRow("the program's request")
        << QList<QByteArray>{"GET /a?b=1 HTTP/1.0", "Accept: */*",
                             "User-Agent: Mozilla/3.0 (compatible)", "Host: example.org"}
        << QByteArray("http://example.org:8080/a?b=1")
        << QByteArray("curl --http1.0 -H 'Accept: */*' -H 'User-Agent: Mozilla/3.0 (compatible)' "
                      "-H 'Host: example.org' 'http://example.org:8080/a?b=1'");
    // The masked credentials leave a placeholder, so the command says what is missing.
    QTest::newRow("credentials stay out")
        << QList<QByteArray>{"GET / HTTP/1.0", "Host: h", "Authorization: Basic ****"}
        << QByteArray("https://h/")
        << QByteArray("curl --http1.0 -H 'Host: h' -H 'Authorization: Basic <credentials left "
                      "out>' 'https://h/'");
    // A scheme word such as Bearer is kept; where the mask stands alone, the placeholder takes the
    // whole value. The field name is recognised in lower case too and keeps its spelling.
    QTest::newRow("credentials without a scheme word")
        << QList<QByteArray>{"GET / HTTP/1.1", "authorization: ****",
                             "Proxy-Authorization: Bearer ****"}
        << QByteArray("http://h/")
        << QByteArray("curl -H 'authorization: <credentials left out>' -H 'Proxy-Authorization: "
                      "Bearer <credentials left out>' 'http://h/'");
    // The option is added to the field, not put in its place: the field is still passed on as
    // sent.
    QTest::newRow("accepted codings ask curl to decode")
        << QList<QByteArray>{"GET / HTTP/1.1", "Host: h", "Accept-Encoding: gzip, deflate, br"}
        << QByteArray("http://h/")
        << QByteArray("curl --compressed -H 'Host: h' -H 'Accept-Encoding: gzip, deflate, br' "
                      "'http://h/'");
    QTest::newRow("identity alone is no coding")
        << QList<QByteArray>{"GET / HTTP/1.1", "accept-encoding: identity;q=1"}
        << QByteArray("http://h/")
        << QByteArray("curl -H 'accept-encoding: identity;q=1' 'http://h/'");
    // Single quotes keep the shell from expanding $(x). A quote inside the address closes the
    // word, is added escaped, and opens the word again.
    QTest::newRow("quotes and shell characters stay inside one word")
        << QList<QByteArray>{"GET /it's;$(x) HTTP/1.0"} << QByteArray("http://h/it's;$(x)")
        << QByteArray("curl --http1.0 'http://h/it'\\''s;$(x)'");
    // The method shows up as --head; without it curl would send a GET.
    QTest::newRow("HEAD over HTTP/1.1")
        << QList<QByteArray>{"HEAD / HTTP/1.1", "Host: h"} << QByteArray("http://h/")
        << QByteArray("curl --head -H 'Host: h' 'http://h/'");
}

void TestHttpRules::curlCommand() {
    QFETCH(QList<QByteArray>, requestLines);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, command);
    // The command is made from these two fields; the rest of the hop keeps its defaults.
    HopTiming hop;
    hop.requestLines = requestLines;
    hop.url = url;
    QCOMPARE(CurlCommand::of(hop), command);
}

void TestHttpRules::addressAndDocumentName_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("documentName");

    // A missing path is read as /, and an address that yields no name gets document.htm.
    QTest::newRow("bare host") << QByteArray("example.org") << QByteArray("example.org")
                               << QByteArray() << QByteArray() << QByteArray() << QByteArray("/")
                               << QByteArray("document.htm");
    QTest::newRow("root") << QByteArray("http://h/") << QByteArray("h") << QByteArray()
                          << QByteArray() << QByteArray() << QByteArray("/")
                          << QByteArray("document.htm");
    // The slash at the end is passed over for the name, so the folder's own name is left.
    QTest::newRow("folder with slash")
        << QByteArray("http://h/docs/guide/") << QByteArray("h") << QByteArray() << QByteArray()
        << QByteArray() << QByteArray("/docs/guide/") << QByteArray("guide");
    // The last slash counts even inside the query, and the query is cut after that: the name here
    // is y. Without a slash in the query, the next row gives list.php.
    QTest::newRow("query") << QByteArray("h/a/list.php?id=3&x=/y") << QByteArray("h")
                           << QByteArray() << QByteArray() << QByteArray()
                           << QByteArray("/a/list.php?id=3&x=/y") << QByteArray("y");
    QTest::newRow("query cuts the name")
        << QByteArray("h/a/list.php?id=3") << QByteArray("h") << QByteArray() << QByteArray()
        << QByteArray() << QByteArray("/a/list.php?id=3") << QByteArray("list.php");
    // A # does not cut the name. A ? does, and takes a fragment behind it along, so p.htm?q#top
    // gives p.htm in the next row.
    QTest::newRow("fragment stays")
        << QByteArray("h/page.htm#top") << QByteArray("h") << QByteArray() << QByteArray()
        << QByteArray() << QByteArray("/page.htm#top") << QByteArray("page.htm#top");
    QTest::newRow("fragment after query")
        << QByteArray("h/p.htm?q#top") << QByteArray("h") << QByteArray() << QByteArray()
        << QByteArray() << QByteArray("/p.htm?q#top") << QByteArray("p.htm");
    QTest::newRow("trailing blanks")
        << QByteArray("http://h/a b  ") << QByteArray("h") << QByteArray() << QByteArray()
        << QByteArray() << QByteArray("/a b  ") << QByteArray("a b  ");
    // The last @ ends the credentials and the first colon in them ends the user, so a password may
    // contain both signs: me:p:w@x@host splits into me, p:w@x and host.
    QTest::newRow("user:password@host:port")
        << QByteArray("ftp://me:p:w@x@host:8080/f.txt") << QByteArray("host") << QByteArray("8080")
        << QByteArray("me") << QByteArray("p:w@x") << QByteArray("/f.txt") << QByteArray("f.txt");
    // Nothing stands between the second and the third slash, so the host is empty. The colon after
    // c belongs to the path and isn't taken for a port.
    QTest::newRow("no host") << QByteArray("file:///c:/x.htm") << QByteArray() << QByteArray()
                             << QByteArray() << QByteArray() << QByteArray("/c:/x.htm")
                             << QByteArray("x.htm");
    // The name is cut to 255 bytes, while the path keeps all 300.
    QTest::newRow("long name") << "h/" + QByteArray(300, 'n') << QByteArray("h") << QByteArray()
                               << QByteArray() << QByteArray() << "/" + QByteArray(300, 'n')
                               << QByteArray(255, 'n');
}

void TestHttpRules::addressAndDocumentName() {
    QFETCH(QByteArray, text);
    const Address a = AddressReader::read(text);
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH.
    QTEST(a.host, "host");
    QTEST(a.port, "port");
    QTEST(a.user, "user");
    QTEST(a.password, "password");
    QTEST(a.path, "path");
    QTEST(HttpRules::documentName(text), "documentName");
}

void TestHttpRules::relocation_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("location");

    // The current target for these rows is cur, port 81, path /old. The port to connect to is kept
    // in the target and does not appear in the location.
    QTest::newRow("path") << QByteArray("/n?x") << QByteArray("cur") << 81 << QByteArray("/n?x")
                          << QByteArray("http://cur/n?x");
    // The port in the address replaces 81; user, password and port are all left out of the
    // location.
    QTest::newRow("absolute with port")
        << QByteArray("https://u:p@other:8443/a") << QByteArray("other") << 8443 << QByteArray("/a")
        << QByteArray("https://other/a");
    // No port is named and the scheme stays http, so 81 is carried over. The path becomes /, while
    // the location gains no slash.
    QTest::newRow("absolute without path keeps the port")
        << QByteArray("http://other") << QByteArray("other") << 81 << QByteArray("/")
        << QByteArray("http://other");
    // A name without a leading slash is put at the root of the host, and the path then holds a
    // full address instead of beginning with a slash.
    QTest::newRow("bare name") << QByteArray("next.htm") << QByteArray("cur") << 81
                               << QByteArray("http://cur/next.htm")
                               << QByteArray("http://cur/next.htm");
    QTest::newRow("relative path")
        << QByteArray("sub/next.htm") << QByteArray("cur") << 81
        << QByteArray("http://cur/sub/next.htm") << QByteArray("http://cur/sub/next.htm");
}

void TestHttpRules::relocation() {
    QFETCH(QByteArray, value);
    HttpRules::Relocation r;
    QVERIFY(HttpRules::relocate({"cur", 81, "/old"}, value, &r));
    QTEST(r.target.host, "host");
    // The column holds an int, and QTEST needs the same type on both sides.
    QTEST(int(r.target.port), "port");
    QTEST(r.target.path, "path");
    QTEST(r.location, "location");
}

void TestHttpRules::schemes_data() {
    QTest::addColumn<QByteArray>("address"); // the typed address, then an optional relocation
    QTest::addColumn<QByteArray>("relocation");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("url");

    // The scheme is recognised in any case; the address put together again has it in lower case
    // and omits the default port 443.
    QTest::newRow("https in any case") << QByteArray("HtTpS://h/a") << QByteArray() << true << 443
                                       << QByteArray() << QByteArray("https://h/a");
    QTest::newRow("http stays plain") << QByteArray("http://h:8080/") << QByteArray() << false
                                      << 8080 << QByteArray() << QByteArray("http://h:8080/");
    // A scheme other than https is treated as plain HTTP on port 80, and the address says http
    // from then on.
    QTest::newRow("other scheme plain") << QByteArray("ftp://h/") << QByteArray() << false << 80
                                        << QByteArray() << QByteArray("http://h/");
    // A change of scheme drops the current port, since 8080 belonged to plain HTTP: the new target
    // starts at 443.
    QTest::newRow("to https: its default port")
        << QByteArray("h:8080/") << QByteArray("https://h/x") << true << 443
        << QByteArray("https://h/x") << QByteArray("https://h/x");
    QTest::newRow("to http: its default port")
        << QByteArray("https://h:8443/") << QByteArray("http://h/x") << false << 80
        << QByteArray("http://h/x") << QByteArray("http://h/x");
    // The scheme is the same apart from case, so 8443 is carried over. The location keeps the
    // spelling HTTPS, the rebuilt address doesn't.
    QTest::newRow("https to https keeps the port")
        << QByteArray("https://h:8443/") << QByteArray("HTTPS://g/x") << true << 8443
        << QByteArray("HTTPS://g/x") << QByteArray("https://g:8443/x");
    // A port named in the relocation goes before the default one: 9 is used and appears in the
    // address, but not in the location.
    QTest::newRow("named port") << QByteArray("h/") << QByteArray("https://g:9/") << true << 9
                                << QByteArray("https://g/") << QByteArray("https://g:9/");
    QTest::newRow("path keeps https")
        << QByteArray("https://h:8443/a") << QByteArray("/b") << true << 8443
        << QByteArray("https://h/b") << QByteArray("https://h:8443/b");
    // The name goes to the root of the host and not into the folder /a/.
    QTest::newRow("bare name keeps https")
        << QByteArray("https://h/a/") << QByteArray("n.htm") << true << 443
        << QByteArray("https://h/n.htm") << QByteArray("https://h/n.htm");
}

void TestHttpRules::schemes() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, relocation);
    const Address a = AddressReader::read(address);
    // Port 0 is a placeholder until portOf fills it in. That must come before relocate, which may
    // carry the current port over into the new target.
    HttpRules::Target target{a.host, 0, a.path, HttpRules::isTlsScheme(a.scheme)};
    QVERIFY(HttpRules::portOf(a, &target.port));
    // An empty relocation marks a row about the typed address alone, and its location column is
    // then not compared.
    if (!relocation.isEmpty()) {
        HttpRules::Relocation r;
        QVERIFY(HttpRules::relocate(target, relocation, &r));
        target = r.target;
        QTEST(r.location, "location");
    }
    QTEST(target.tls, "tls");
    QTEST(int(target.port), "port");
    QTEST(HttpRules::urlOf(target), "url");
}

void TestHttpRules::certificateFaultNumbers() {
    QCOMPARE(TlsErrors::fromCertificateFault(QSslError::SelfSignedCertificate), 12045);
    QCOMPARE(TlsErrors::fromCertificateFault(QSslError::UnableToGetLocalIssuerCertificate), 12045);
    QCOMPARE(TlsErrors::fromCertificateFault(QSslError::CertificateExpired), 12037);
    QCOMPARE(TlsErrors::fromCertificateFault(QSslError::CertificateNotYetValid), 12037);
    QCOMPARE(TlsErrors::fromCertificateFault(QSslError::HostNameMismatch), 12038);
    QCOMPARE(TlsErrors::fromCertificateFault(QSslError::CertificateRevoked), 12169);
    // An empty list of faults still gives a number, one that no single fault above has.
    QCOMPARE(TlsErrors::fromCertificateFaults({}), 12157);
    // The mismatch listed first sets the number, 12038; the expiry by itself would give 12037.
    QCOMPARE(TlsErrors::fromCertificateFaults({QSslError(QSslError::HostNameMismatch),
                                               QSslError(QSslError::CertificateExpired)}),
             12038);
}

// The announced length is only a hint for making room; anything but a plain number is none.
void TestHttpRules::announcedLength_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("length");
    // A length of -1 means that none was usable, which keeps it apart from a real length of 0.
    QTest::newRow("plain") << QByteArray("Content-Length: 1234") << qint64(1234);
    QTest::newRow("any case, blanks, leading zeros")
        << QByteArray("content-LENGTH:   0042  ") << qint64(42);
    QTest::newRow("zero") << QByteArray("Content-Length: 0") << qint64(0);
    // Any 18 digits fit into a qint64, whose largest value, 9223372036854775807, has 19. The 19
    // nines in the next row would overflow and count as no length.
    QTest::newRow("18 digits") << QByteArray("Content-Length: 999999999999999999")
                               << qint64(999999999999999999LL);
    QTest::newRow("19 digits") << QByteArray("Content-Length: 9999999999999999999") << qint64(-1);
    QTest::newRow("negative") << QByteArray("Content-Length: -5") << qint64(-1);
    QTest::newRow("trailing letters") << QByteArray("Content-Length: 12x") << qint64(-1);
    QTest::newRow("two values") << QByteArray("Content-Length: 12, 12") << qint64(-1);
    QTest::newRow("empty") << QByteArray("Content-Length:") << qint64(-1);
}

void TestHttpRules::announcedLength() {
    QFETCH(QByteArray, line);
    QFETCH(qint64, length);
    const HttpRules::HeaderLine h = HttpRules::readHeaderLine(line);
    // The kind follows from the field's name alone, so a line with a refused value still has it.
    QCOMPARE(h.kind, HttpRules::HeaderLine::Kind::ContentLength);
    QCOMPARE(h.length, length);
}

void TestHttpRules::readerIgnoresHowBytesAreCut_data() {
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QByteArray>("expected");

    // The sizes are given because a NUL would otherwise end the text. The input has 17 + 6 + 2 + 6
    // = 31 bytes, the expected text 22 + 11 + 5 + 6 = 44.
    QTest::newRow("header and document")
        << QByteArray("HTTP/1.1 200 OK\r\nA: b\r\n\r\nx\r\n\0y\n", 31)
        << QByteArray("[line HTTP/1.1 200 OK][line A: b][end]x\r\n\0y\n", 44);
    // A line ends at LF, and a CR is dropped just before it; the CR between c and d stays in the
    // line.
    QTest::newRow("LF only, lone CR kept")
        << QByteArray("S\nB: c\rd\n\nz") << QByteArray("[line S][line B: c\rd][end]z");
    // A line that opens with the html tag, in upper or lower case, ends the header without an
    // empty line and is itself the start of the document.
    QTest::newRow("headerless") << QByteArray("X: 1\r\n<Html>a\r\nb")
                                << QByteArray("[line X: 1][end without header]<Html>a\r\nb");
    // The marker stands alone in the result, so the reader gives no further event after a line
    // that is too long.
    QTest::newRow("long line") << "Y: " + QByteArray(70000, 'y') << QByteArray("[too long]");
    // The bound counts the line without its ending: 1 + (maxLineLength - 1) bytes still pass. The
    // next row has one byte more and fails.
    QTest::newRow("line at the bound")
        << "Y" + QByteArray(ResponseReader::maxLineLength - 1, 'y') + "\r\n\r\n"
        << "[line Y" + QByteArray(ResponseReader::maxLineLength - 1, 'y') + "][end]";
    QTest::newRow("line one past the bound")
        << "Y" + QByteArray(ResponseReader::maxLineLength, 'y') + "\n\n"
        << QByteArray("[too long]");
    // When the input ends, a line already begun is still given, without its CR, and the missing
    // empty line is then reported as a cut header.
    QTest::newRow("input ends inside a line")
        << QByteArray("HTTP/1.1 200 OK\r\nA: b\r")
        << QByteArray("[line HTTP/1.1 200 OK][line A: b][cut]");
    QTest::newRow("input ends after a line") << QByteArray("S\n") << QByteArray("[line S][cut]");
    QTest::newRow("no input") << QByteArray() << QByteArray("[cut]");
    QTest::newRow("headerless without a line end")
        << QByteArray("<html>x") << QByteArray("[end without header]<html>x");
    // The line bound applies to the header; once the tag has opened the document, 70,000 bytes
    // without a line end go through.
    QTest::newRow("long headerless line")
        << "<HTML>" + QByteArray(70000, 'h') + "\nrest"
        << "[end without header]<HTML>" + QByteArray(70000, 'h') + "\nrest";
}

void TestHttpRules::readerIgnoresHowBytesAreCut() {
    QFETCH(QByteArray, response);
    QFETCH(QByteArray, expected);
    QCOMPARE(readAll({response}), expected);
    QList<QByteArray> bytes;
    // With one byte per read, a CR and its LF or the letters of the html tag lie in different
    // reads, so the reader has to remember what it has seen.
    for (char c : response)
        bytes.append(QByteArray(1, c));
    QCOMPARE(readAll(bytes), expected);
    // The last part takes the remainder: 31 bytes are cut into 10, 10 and 11. A reply of two bytes
    // gives two empty reads first, which must not count as the end of the input.
    QList<QByteArray> thirds{response.left(response.size() / 3),
                             response.mid(response.size() / 3, response.size() / 3),
                             response.mid(2 * (response.size() / 3))};
    QCOMPARE(readAll(thirds), expected);
}

// Provides a main without a GUI, so the rules can be tested where there is no display.
QTEST_GUILESS_MAIN(TestHttpRules)
#include "tst_httprules.moc"
