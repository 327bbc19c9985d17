#include "text/addressreader.h"
#include "text/historyfile.h"
#include "text/textlines.h"
#include "text/urlhistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

QTEST_GUILESS_MAIN(TextRulesTest)
#include "tst_textrules.moc"
