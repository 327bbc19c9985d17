#include "text/addressreader.h"
#include "text/controlescape.h"
#include "text/digitgroups.h"
#include "text/durationtext.h"
#include "text/historyfile.h"
#include "text/listlinefinder.h"
#include "text/textlines.h"
#include "text/urlhistory.h"
#include "text/valueids.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using Lines = QList<QByteArray>;

class TextRulesTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitLines_data();
    void splitLines();
    void historyFileParse_data();
    void historyFileParse();
    void historyFileRoundTrip();
    void historyFileMissingAndUnwritable();
    void historyAdd();
    void historySortsIgnoringCase();
    void historyLeavesPasswordsOutOfTheFile_data();
    void historyLeavesPasswordsOutOfTheFile();
    void passwordsHoldingDelimiters_data();
    void passwordsHoldingDelimiters();
    void linkPasswordsMasked_data();
    void linkPasswordsMasked();
    void historyRefusesLineBreaks();
    void historyFileOnlyRegular_data();
    void historyFileOnlyRegular();
    void controlEscape_data();
    void controlEscape();
    void digitGroups_data();
    void digitGroups();
    void durationText_data();
    void durationText();
    void valueIds_data();
    void valueIds();
    void listLineFinder_data();
    void listLineFinder();
};

void TextRulesTest::splitLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Lines>("lines");
    QTest::newRow("empty") << QByteArray() << Lines{};
    QTest::newRow("no break") << QByteArray("a") << Lines{"a"};
    QTest::newRow("CR LF, final break adds nothing") << QByteArray("a\r\nb\r\n") << Lines{"a", "b"};
    QTest::newRow("lone LF") << QByteArray("a\nb") << Lines{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb") << Lines{"a", "b"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << Lines{"a", "", "b"};
    QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\nb") << Lines{"a", "", "b"};
    QTest::newRow("only a break") << QByteArray("\r\n") << Lines{""};
}

void TextRulesTest::splitLines() {
    QFETCH(QByteArray, text);
    QFETCH(Lines, lines);
    QCOMPARE(TextLines::split(text), lines);
}

void TextRulesTest::historyFileParse_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Lines>("entries");
    QTest::newRow("CR LF") << QByteArray("b\r\na\r\n") << Lines{"b", "a"};
    QTest::newRow("LF only") << QByteArray("b\na\n") << Lines{"b", "a"};
    QTest::newRow("CR only") << QByteArray("b\ra") << Lines{"b", "a"};
    QTest::newRow("last line without break") << QByteArray("x\r\ny") << Lines{"x", "y"};
    QTest::newRow("empty line is an entry") << QByteArray("x\r\n\r\ny\r\n") << Lines{"x", "", "y"};
    QTest::newRow("stops at NUL") << QByteArray("x\r\ny\0z\r\nw", 10) << Lines{"x", "y"};
    QTest::newRow("empty file") << QByteArray() << Lines{};
}

void TextRulesTest::historyFileParse() {
    QFETCH(QByteArray, content);
    QFETCH(Lines, entries);
    QCOMPARE(HistoryFile::parse(content), entries);
}

void TextRulesTest::historyFileRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("url_list.cfg"));
    QFile seed(path);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write("b.example\nA.example\r\rc.example");
    seed.close();

    UrlHistory history;
    history.setEntries(HistoryFile::load(path));
    QCOMPARE(history.entries(), (Lines{"", "A.example", "b.example", "c.example"}));
    QString error;
    QVERIFY(HistoryFile::save(path, history.entriesForFile(), &error));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("\r\nA.example\r\nb.example\r\nc.example\r\n"));

    QVERIFY(HistoryFile::save(path, {}, &error));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TextRulesTest::historyFileMissingAndUnwritable() {
    QTemporaryDir dir;
    QVERIFY(HistoryFile::load(dir.filePath(QStringLiteral("absent.cfg"))).isEmpty());

    // A folder that cannot take the file: the error is reported and nothing is half-written.
    QString error;
    QVERIFY(!HistoryFile::save(dir.filePath(QStringLiteral("no/such/folder/url_list.cfg")), {"a"},
                               &error));
    QVERIFY(!error.isEmpty());
}

void TextRulesTest::historyAdd() {
    UrlHistory history;
    QVERIFY(history.add("HTTP://Example.COM/", false));
    // Exact variant: a case-changed address is a second entry, the same one is not.
    QVERIFY(history.add("http://example.com/", false));
    QVERIFY(!history.add("http://example.com/", false));
    // Ignoring case: either spelling is found.
    QVERIFY(!history.add("Http://EXAMPLE.com/", true));
    QCOMPARE(history.rowCount(), 2);
    // Only ASCII letters have case; other bytes compare exactly.
    QVERIFY(history.add("http://\xc3\xa9.example/", true));
    QVERIFY(history.add("http://\xc3\x89.example/", true));
    // Blanks are part of the address.
    QVERIFY(history.add(" http://example.com/ ", true));
    QCOMPARE(history.rowCount(), 5);
}

void TextRulesTest::historySortsIgnoringCase() {
    UrlHistory history;
    for (const char *a : {"delta", "Bravo", "alpha", "charlie", "ALPHA"})
        history.add(a, false);
    QCOMPARE(history.entries(), (Lines{"alpha", "ALPHA", "Bravo", "charlie", "delta"}));
    QCOMPARE(history.data(history.index(2)).toString(), QStringLiteral("Bravo"));
}

void TextRulesTest::historyLeavesPasswordsOutOfTheFile_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("plain") << QByteArray("http://h/p") << QByteArray("http://h/p")
                           << QByteArray("http://h/p");
    QTest::newRow("user only") << QByteArray("http://u@h/") << QByteArray("http://u@h/")
                               << QByteArray("http://u@h/");
    QTest::newRow("user and password")
        << QByteArray("http://u:secret@h:81/p") << QByteArray("http://u@h:81/p")
        << QByteArray("http://u:****@h:81/p");
    QTest::newRow("no scheme") << QByteArray("u:pw@h") << QByteArray("u@h")
                               << QByteArray("u:****@h");
    QTest::newRow("@ in the path is no user part")
        << QByteArray("h/a:b@c") << QByteArray("h/a:b@c") << QByteArray("h/a:b@c");
    QTest::newRow("@ in the path after a port") << QByteArray("http://127.0.0.1:3000/@alice:x")
                                                << QByteArray("http://127.0.0.1:3000/@alice:x")
                                                << QByteArray("http://127.0.0.1:3000/@alice:x");
}

void TextRulesTest::historyLeavesPasswordsOutOfTheFile() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, shown);
    UrlHistory history;
    history.add(address, false);
    QCOMPARE(history.entriesForFile(), Lines{stored});
    QCOMPARE(AddressReader::maskedPassword(address), shown);
}

void TextRulesTest::passwordsHoldingDelimiters_data() {
    QTest::addColumn<QByteArray>("password");
    for (const char *password :
         {"S3cret/Pw6", "a?b", "a#b", "a:b", "p@ss", "a/b@c", "x/y?z#w", "/", "?#", "@"})
        QTest::newRow(password) << QByteArray(password);
}

void TextRulesTest::passwordsHoldingDelimiters() {
    QFETCH(QByteArray, password);
    for (const QByteArray &scheme : {QByteArray("http://"), QByteArray()}) {
        const QByteArray address = scheme + "frank:" + password + "@host:81/p?q#f";
        const Address a = AddressReader::read(address);
        QCOMPARE(a.user, QByteArray("frank"));
        QCOMPARE(a.password, password);
        QCOMPARE(a.host, QByteArray("host"));
        QCOMPARE(a.port, QByteArray("81"));
        QCOMPARE(a.path, QByteArray("/p?q#f"));
        QCOMPARE(AddressReader::maskedPassword(address), scheme + "frank:****@host:81/p?q#f");
        UrlHistory history;
        history.add(address, false);
        QCOMPARE(history.entriesForFile(), Lines{scheme + "frank@host:81/p?q#f"});
    }
}

void TextRulesTest::linkPasswordsMasked_data() {
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QByteArray>("shown");
    const auto same = [](const char *link) {
        QTest::newRow(link) << QByteArray(link) << QByteArray(link);
    };
    QTest::newRow("http") << QByteArray("http://alice:secret0@host/")
                          << QByteArray("http://alice:****@host/");
    QTest::newRow("https, port, path")
        << QByteArray("HTTPS://u:p@h:8443/a?b#c") << QByteArray("HTTPS://u:****@h:8443/a?b#c");
    QTest::newRow("ftp") << QByteArray("ftp://u:pw@files.example/x")
                         << QByteArray("ftp://u:****@files.example/x");
    QTest::newRow("password holding / and @")
        << QByteArray("http://u:a/b@c@h/p") << QByteArray("http://u:****@h/p");
    QTest::newRow("empty user") << QByteArray("http://:pw@h/") << QByteArray("http://:****@h/");
    same("http://alice@host/");
    same("http://host/a:b@c");
    same("http://host:8080/@alice:x");
    same("http://[::1]:8080/a@b");
    same("mailto:someone@example.org");
    same("mailto:a:b@example.org");
    same("javascript:go('http://a:b@c')");
    same("u:pw@h");
    same("");
}

void TextRulesTest::linkPasswordsMasked() {
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, shown);
    QCOMPARE(AddressReader::maskedLinkPassword(link), shown);
}

void TextRulesTest::historyRefusesLineBreaks() {
    // The file keeps one entry per line and has no escape: such an entry would come back as
    // several, one of them perhaps a header line pasted in.
    UrlHistory history;
    for (const QByteArray &address :
         {QByteArray("http://h/\r\nX-Injected: 1"), QByteArray("http://h/\n"),
          QByteArray("\rhttp://h/"), QByteArray("http://h/\0x", 10)})
        QVERIFY2(!history.add(address, true), address.toPercentEncoding().constData());
    QCOMPARE(history.rowCount(), 0);
    history.setEntries({"b", "a\nc", QByteArray("d\0", 2), "a"});
    QCOMPARE(history.entries(), (Lines{"a", "b"}));
}

void TextRulesTest::historyFileOnlyRegular_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TextRulesTest::historyFileOnlyRegular() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("url_list.cfg"));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));
    // Nobody writes into the FIFO: reading it would never return.
    QVERIFY(HistoryFile::load(path).isEmpty());
    QString error;
    QVERIFY(!HistoryFile::save(path, {"a"}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo(path).isFile());
}

void TextRulesTest::controlEscape_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("escaped");
    // A header field's value quoted whole: a tab is whitespace there, everything else as above.
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain, UTF-8 and backslash unchanged")
        << QByteArray("CN=r\xc3\xa9seau \\x41") << QByteArray("CN=r\xc3\xa9seau \\x41")
        << QByteArray("CN=r\xc3\xa9seau \\x41");
    QTest::newRow("forged line") << QByteArray("localhost\r\n*** Request Done (No Errors) \r\nX")
                                 << QByteArray("localhost\\x0D\\x0A*** Request Done (No Errors) "
                                               "\\x0D\\x0AX")
                                 << QByteArray("localhost\\x0D\\x0A*** Request Done (No Errors) "
                                               "\\x0D\\x0AX");
    QTest::newRow("NUL, TAB, ESC, DEL")
        << QByteArray("a\0b\tc\x1b[31md\x7f", 12) << QByteArray("a\\x00b\\x09c\\x1B[31md\\x7F")
        << QByteArray("a\\x00b\tc\\x1B[31md\\x7F");
    QTest::newRow("C1 control in UTF-8")
        << QByteArray("a\xc2\x9b"
                      "31m\xc2\xa0")
        << QByteArray("a\\xC2\\x9B31m\xc2\xa0") << QByteArray("a\\xC2\\x9B31m\xc2\xa0");
    QTest::newRow("lone lead byte at the end")
        << QByteArray("a\xc2") << QByteArray("a\xc2") << QByteArray("a\xc2");
    QTest::newRow("the other C0 controls")
        << QByteArray("\x01\x08\x0b\x0c\x1f") << QByteArray("\\x01\\x08\\x0B\\x0C\\x1F")
        << QByteArray("\\x01\\x08\\x0B\\x0C\\x1F");
}

void TextRulesTest::controlEscape() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, escaped);
    QFETCH(QByteArray, field);
    QCOMPARE(ControlEscape::escaped(text), escaped);
    QCOMPARE(ControlEscape::escaped(escaped), escaped);
    QCOMPARE(ControlEscape::escapedField(text), field);
    QCOMPARE(ControlEscape::escapedField(field), field);
}

void TextRulesTest::durationText_data() {
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("one") << qint64(1000) << QByteArray("1 second");
    QTest::newRow("fraction") << qint64(250) << QByteArray("0.25 seconds");
    QTest::newRow("just over one") << qint64(1001) << QByteArray("1.001 seconds");
    QTest::newRow("whole") << qint64(2000) << QByteArray("2 seconds");
    QTest::newRow("large") << qint64(86400000) << QByteArray("86400 seconds");
}

void TextRulesTest::durationText() {
    QFETCH(qint64, milliseconds);
    QFETCH(QByteArray, text);
    QCOMPARE(DurationText::seconds(milliseconds), text);
}

void TextRulesTest::valueIds_data() {
    QTest::addColumn<Lines>("values");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("first seen order")
        << Lines{"b", "a", "b", "c", "a"} << QList<int>{0, 1, 0, 2, 1};
    QTest::newRow("bytes count, case too")
        << Lines{"a", "A", "a ", QByteArray("a\0", 2)} << QList<int>{0, 1, 2, 3};
    QTest::newRow("null and empty are one value")
        << Lines{QByteArray(), QByteArray(""), "x"} << QList<int>{0, 0, 1};
    // Far past the first table's size, each value twice, so every growth keeps earlier numbers.
    Lines many;
    QList<int> manyIds;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5000; ++i) {
            many.append("http://example.org/" + QByteArray::number(i));
            manyIds.append(i);
        }
    }
    QTest::newRow("growth") << many << manyIds;
}

void TextRulesTest::valueIds() {
    QFETCH(Lines, values);
    QFETCH(QList<int>, ids);
    ValueIds numbering;
    QList<int> got;
    for (const QByteArray &value : values)
        got.append(numbering.id(value));
    QCOMPARE(got, ids);
    QCOMPARE(numbering.count(), *std::max_element(ids.cbegin(), ids.cend()) + 1);
    for (qsizetype i = 0; i < values.size(); ++i)
        QCOMPARE(numbering.find(values.at(i)), ids.at(i));
    QCOMPARE(numbering.find("never seen"), -1);
}

void TextRulesTest::digitGroups_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("small") << qint64(999) << QByteArray("999");
    QTest::newRow("one group") << qint64(14210) << QByteArray("14,210");
    QTest::newRow("two groups") << qint64(268435456) << QByteArray("268,435,456");
    QTest::newRow("zero") << qint64(0) << QByteArray("0");
    // The sign is no digit: no comma after it.
    QTest::newRow("negative, three digits") << qint64(-123) << QByteArray("-123");
    QTest::newRow("negative") << qint64(-1234) << QByteArray("-1,234");
}

void TextRulesTest::digitGroups() {
    QFETCH(qint64, n);
    QFETCH(QByteArray, text);
    QCOMPARE(DigitGroups::grouped(n), text);
}

QTEST_GUILESS_MAIN(TextRulesTest)
// The line that shows a value: the equal line first, else the first line holding it in any
// ASCII letter case (where the lists' duplicate rule folded it).
void TextRulesTest::listLineFinder_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("line");
    QTest::newRow("equal line, not the earlier one in other case") << QByteArray("http://x/a") << 1;
    QTest::newRow("equal to the first of two equal lines") << QByteArray("http://x/long/path") << 3;
    QTest::newRow("folded into the first line holding it") << QByteArray("HTTP://X/LONG") << 3;
    QTest::newRow("held by an earlier line in other case") << QByteArray("x/A") << 0;
    QTest::newRow("an empty value has only an empty line") << QByteArray() << 2;
    QTest::newRow("in no line") << QByteArray("http://y/") << -1;
    QTest::newRow("not across two lines") << QByteArray("/A\0http", 7) << -1;
    QTest::newRow("non-ASCII letters compare exactly") << QByteArray("\xc3\x89t\xc3\xa9") << -1;
}

void TextRulesTest::listLineFinder() {
    QFETCH(QByteArray, value);
    QFETCH(int, line);
    ListLineFinder finder({"http://x/A", "http://x/a", "", "http://x/long/path",
                           "http://x/long/path", "\xc3\xa9t\xc3\xa9"});
    QCOMPARE(finder.lineOf(value), line);
}

#include "tst_textrules.moc"
