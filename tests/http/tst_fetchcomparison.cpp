#include "http/fetchcomparison.h"

#include <QTest>

using Verdict = FetchComparison::Verdict;

namespace {

FetchSide side(const QByteArray &name, const QList<QByteArray> &header, const QByteArray &body) {
    FetchSide s;
    s.name = name;
    s.statusCode = 200;
    s.reasonPhrase = "OK";
    s.finalAddress = "http://h/";
    s.headerLines = QList<QByteArray>{"HTTP/1.1 200 OK"} + header;
    s.body = body;
    return s;
}

} // namespace

class TestFetchComparison final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdict_data();
    void verdict();
    void lines();
    void diff_data();
    void diff();
    void charsets_data();
    void charsets();
};

void TestFetchComparison::verdict_data() {
    QTest::addColumn<QList<QByteArray>>("leftHeader");
    QTest::addColumn<QList<QByteArray>>("rightHeader");
    QTest::addColumn<QByteArray>("rightBody");
    QTest::addColumn<Verdict>("verdict");
    const QList<QByteArray> base{"Content-Type: text/html", "Date: Mon, 1 Jan 2024 00:00:00 GMT"};
    QTest::newRow("same") << base << base << QByteArray("a\nb\n") << Verdict::Same;
    QTest::newRow("name case and order, per-response values")
        << base + QList<QByteArray>{"Set-Cookie: s=1"}
        << QList<QByteArray>{"date: Tue, 2 Jan 2024 00:00:00 GMT", "content-type:text/html",
                             "Set-Cookie: s=2"}
        << QByteArray("a\nb\n") << Verdict::Same;
    // Only one response sets a cookie: that is no per-response noise.
    QTest::newRow("a per-response field only on one side")
        << base << base + QList<QByteArray>{"Set-Cookie: s=2"} << QByteArray("a\nb\n")
        << Verdict::HeadersDiffer;
    QTest::newRow("a field only on one side")
        << base << base + QList<QByteArray>{"Vary: User-Agent"} << QByteArray("a\nb\n")
        << Verdict::HeadersDiffer;
    QTest::newRow("a value differs") << base << QList<QByteArray>{"Content-Type: text/plain"}
                                     << QByteArray("a\nb\n") << Verdict::HeadersDiffer;
    QTest::newRow("body differs") << base << base << QByteArray("a\nc\n")
                                  << Verdict::ContentDiffers;
}

void TestFetchComparison::verdict() {
    QFETCH(QList<QByteArray>, leftHeader);
    QFETCH(QList<QByteArray>, rightHeader);
    QFETCH(QByteArray, rightBody);
    QFETCH(Verdict, verdict);
    const FetchComparison::Result r = FetchComparison::compare(
        side("browser", leftHeader, "a\nb\n"), side("crawler", rightHeader, rightBody));
    QCOMPARE(r.verdict, verdict);
    QCOMPARE(r.diff.isEmpty(), verdict != Verdict::ContentDiffers);
}

// The printed form: rows marked by how they differ, a unified diff with context, control
// characters from the peer escaped.
void TestFetchComparison::lines() {
    QByteArray left;
    QByteArray right;
    for (int i = 1; i <= 10; ++i) {
        left += "line " + QByteArray::number(i) + "\r\n";
        right +=
            (i == 6 ? QByteArray("changed \x1b[2J") : "line " + QByteArray::number(i)) + "\r\n";
    }
    FetchSide a = side("browser", {"Content-Type: text/html", "Date: 1"}, left);
    FetchSide b = side("crawler", {"Content-Type: text/html", "Date: 2", "X-Robots-Tag: noindex"},
                       right + "extra\n");
    b.relocations = {"301 Moved Permanently", "302 Found"};
    b.statusCode = 403;
    b.reasonPhrase = "Forbidden";
    const FetchComparison::Result r = FetchComparison::compare(a, b);
    QCOMPARE(FetchComparison::lines(a, b, r),
             (QList<QByteArray>{"Compare: browser | crawler",
                                "* Status: 200 OK | 301 Moved Permanently -> 302 Found -> 403 "
                                "Forbidden",
                                "  Final address: http://h/ | http://h/",
                                "  content-type: text/html | text/html",
                                "~ date: 1 | 2",
                                "* x-robots-tag: (none) | noindex",
                                "  Character set: UTF-8 | UTF-8",
                                "* Body (decoded): 81 bytes | 93 bytes",
                                "--- browser",
                                "+++ crawler",
                                "@@ -3,8 +3,9 @@",
                                " line 3",
                                " line 4",
                                " line 5",
                                "-line 6",
                                "+changed \\x1B[2J",
                                " line 7",
                                " line 8",
                                " line 9",
                                " line 10",
                                "+extra",
                                "Verdict: different content"}));
}

// The body diff alone, where the line diff's engine decides its form.
void TestFetchComparison::diff_data() {
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<QList<QByteArray>>("diff");
    const QList<QByteArray> names{"--- browser", "+++ crawler"};
    // "\r\n" and "\n" end a line alike, and a last line without a break is the same line.
    QTest::newRow("line ends, last line without a break")
        << QByteArray("a\r\nb") << QByteArray("a\nb\nc\n")
        << names + QList<QByteArray>{"@@ -1,2 +1,3 @@", " a", " b", "+c"};
    // Changes twice the context apart share one hunk, as in diff -u.
    QByteArray left;
    QByteArray right;
    for (int i = 1; i <= 16; ++i) {
        left += "line " + QByteArray::number(i) + '\n';
        right += (i == 3 || i == 10 ? "new " : "line ") + QByteArray::number(i) + '\n';
    }
    QList<QByteArray> merged =
        names + QList<QByteArray>{"@@ -1,13 +1,13 @@", " line 1", " line 2", "-line 3", "+new 3"};
    for (int i = 4; i <= 9; ++i)
        merged.append(" line " + QByteArray::number(i));
    merged += QList<QByteArray>{"-line 10", "+new 10", " line 11", " line 12", " line 13"};
    QTest::newRow("changes six lines apart") << left << right << merged;
    // No line in common: one hunk, every line of one side then every line of the other, cut at
    // the lines shown.
    left.clear();
    right.clear();
    QList<QByteArray> cut = names + QList<QByteArray>{"@@ -1,3000 +1,3000 @@"};
    for (int i = 0; i < 3000; ++i) {
        left += "old " + QByteArray::number(i) + '\n';
        right += "new " + QByteArray::number(i) + '\n';
        cut.append("-old " + QByteArray::number(i));
    }
    for (int i = 0; cut.size() < FetchComparison::maxShownDiffLines; ++i)
        cut.append("+new " + QByteArray::number(i));
    cut.append("... (1003 more diff lines not shown)");
    QTest::newRow("nothing in common") << left << right << cut;
    // Many hunks: the lines not shown are counted over all of them, not up to the cut's hunk.
    left.clear();
    right.clear();
    QList<QByteArray> all = names;
    for (int block = 0; block < 2000; ++block) {
        const int first = block * 11;
        for (int i = first; i < first + 11; ++i) {
            left += "l" + QByteArray::number(i) + '\n';
            right += (i == first + 5 ? "r" : "l") + QByteArray::number(i) + '\n';
        }
        all.append("@@ -" + QByteArray::number(first + 3) + ",7 +" + QByteArray::number(first + 3) +
                   ",7 @@");
        for (int i = first + 2; i < first + 9; ++i) {
            if (i == first + 5)
                all +=
                    QList<QByteArray>{"-l" + QByteArray::number(i), "+r" + QByteArray::number(i)};
            else
                all.append(" l" + QByteArray::number(i));
        }
    }
    cut = all.first(FetchComparison::maxShownDiffLines);
    cut.append("... (" + QByteArray::number(all.size() - FetchComparison::maxShownDiffLines) +
               " more diff lines not shown)");
    QTest::newRow("many hunks") << left << right << cut;
}

void TestFetchComparison::diff() {
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(QList<QByteArray>, diff);
    QCOMPARE(FetchComparison::compare(side("browser", {}, left), side("crawler", {}, right)).diff,
             diff);
}

// Each body is read in its own character set, as the raw document pane reads it; the diff shows
// the characters (in UTF-8), so the same text in two sets is no line difference.
void TestFetchComparison::charsets_data() {
    QTest::addColumn<QByteArray>("leftType");
    QTest::addColumn<QByteArray>("leftBody");
    QTest::addColumn<QByteArray>("rightType");
    QTest::addColumn<QByteArray>("rightBody");
    QTest::addColumn<QList<QByteArray>>("tail");
    const QByteArray utf8 = "f\xc3\xbcr\n";
    QTest::newRow("UTF-8 by Content-Type")
        << QByteArray("text/html; charset=utf-8") << utf8 << QByteArray("text/html")
        << QByteArray("x\n")
        << QList<QByteArray>{"  Character set: UTF-8 | UTF-8", "-f\xc3\xbcr", "+x"};
    QTest::newRow("Latin-1 by Content-Type")
        << QByteArray("text/html; charset=ISO-8859-1") << QByteArray("f\xfcr\n")
        << QByteArray("text/html") << QByteArray("x\n")
        << QList<QByteArray>{"* Character set: windows-1252 | UTF-8", "-f\xc3\xbcr", "+x"};
    QTest::newRow("by META, then by the bytes")
        << QByteArray("text/html") << QByteArray("<meta charset=\"latin1\">\n\xe9\n")
        << QByteArray("text/html") << QByteArray("<meta charset=\"latin1\">\n\xc3\xa9\n")
        << QList<QByteArray>{"  Character set: windows-1252 | windows-1252", "-\xc3\xa9",
                             "+\xc3\x83\xc2\xa9"};
    QTest::newRow("the same text in two sets")
        << QByteArray("text/plain; charset=utf-8") << utf8
        << QByteArray("text/plain; charset=windows-1252") << QByteArray("f\xfcr\n")
        << QList<QByteArray>{"* Character set: UTF-8 | windows-1252", "+++ crawler",
                             "(the same text in UTF-8 and in windows-1252)"};
}

void TestFetchComparison::charsets() {
    QFETCH(QByteArray, leftType);
    QFETCH(QByteArray, leftBody);
    QFETCH(QByteArray, rightType);
    QFETCH(QByteArray, rightBody);
    QFETCH(QList<QByteArray>, tail);
    FetchSide a = side("browser", {}, leftBody);
    a.contentType = leftType;
    FetchSide b = side("crawler", {}, rightBody);
    b.contentType = rightType;
    const FetchComparison::Result r = FetchComparison::compare(a, b);
    const QList<QByteArray> out = FetchComparison::lines(a, b, r);
    QVERIFY(out.contains(tail.first()));
    // The diff's last lines, before the verdict.
    QCOMPARE(out.mid(out.size() - tail.size(), tail.size() - 1), tail.mid(1));
}

QTEST_APPLESS_MAIN(TestFetchComparison)
#include "tst_fetchcomparison.moc"
