#include "text/charset.h"

#include <QTest>

Q_DECLARE_METATYPE(Charset::Set)

class TestCharset final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which set a document is read in: the header's charset, else META, else UTF-8 when valid,
    // else Windows-1252.
    void decide_data() {
        using S = Charset::Set;
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<S>("expected");
        const QByteArray latin("<p>caf\xE9</p>");
        const QByteArray utf8("<p>caf\xC3\xA9</p>");
        QTest::newRow("no declaration, ASCII") << QByteArray() << QByteArray("<p>cafe") << S::Utf8;
        QTest::newRow("no declaration, valid UTF-8") << QByteArray() << utf8 << S::Utf8;
        QTest::newRow("no declaration, Latin-1") << QByteArray() << latin << S::Windows1252;
        QTest::newRow("header Latin-1")
            << QByteArray("text/html; charset=ISO-8859-1") << utf8 << S::Windows1252;
        QTest::newRow("header quoted, no blank")
            << QByteArray("text/html;charset=\"windows-1252\"") << utf8 << S::Windows1252;
        QTest::newRow("header UTF-8 beats META")
            << QByteArray("text/html; Charset=UTF-8") << QByteArray("<meta charset=latin1>caf\xE9")
            << S::Utf8;
        QTest::newRow("header without charset, META")
            << QByteArray("text/html") << QByteArray("<META CHARSET='iso-8859-1'>caf\xC3\xA9")
            << S::Windows1252;
        QTest::newRow("META http-equiv")
            << QByteArray()
            << QByteArray("<head><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html; charset=windows-1252\"></head>\xC3\xA9")
            << S::Windows1252;
        QTest::newRow("META UTF-8, bytes invalid")
            << QByteArray() << QByteArray("<meta charset=\"utf-8\">caf\xE9") << S::Utf8;
        QTest::newRow("META past the prescan window")
            << QByteArray() << QByteArray(Charset::metaWindow, ' ') + "<meta charset=latin1>"
            << S::Utf8;
        QTest::newRow("unknown header label, Latin-1 bytes")
            << QByteArray("text/html; charset=koi8-r") << latin << S::Windows1252;
        QTest::newRow("unknown META label, valid UTF-8")
            << QByteArray() << QByteArray("<meta charset=shift_jis>") + utf8 << S::Utf8;
        QTest::newRow("overlong form") << QByteArray() << QByteArray("\xC0\xAF") << S::Windows1252;
        QTest::newRow("surrogate") << QByteArray() << QByteArray("\xED\xA0\x80") << S::Windows1252;
        QTest::newRow("cut short at the end")
            << QByteArray() << QByteArray("ab\xE2\x82") << S::Windows1252;
        QTest::newRow("four bytes") << QByteArray() << QByteArray("\xF0\x9F\x98\x80 ok") << S::Utf8;
    }
    void decide() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, document);
        QFETCH(Charset::Set, expected);
        QCOMPARE(Charset::decide(contentType, document), expected);
    }

    // A prefix check over pieces tells a fault from a sequence cut at a piece's end.
    void validPrefix_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("prefix");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("all valid") << QByteArray("0123456789abc\xC3\xA9") << qsizetype(15) << false;
        QTest::newRow("cut") << QByteArray("0123456789\xE2\x82") << qsizetype(10) << false;
        QTest::newRow("fault") << QByteArray("0123456789\xE9xyz") << qsizetype(10) << true;
        QTest::newRow("stray continuation") << QByteArray("a\x80") << qsizetype(1) << true;
    }
    void validPrefix() {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, prefix);
        QFETCH(bool, invalid);
        bool fault = !invalid;
        QCOMPARE(Charset::validUtf8Prefix(bytes, &fault), prefix);
        QCOMPARE(fault, invalid);
    }

    // Every byte of a single-byte text becomes a character; none becomes U+FFFD.
    void decodeWindows1252() {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = Charset::decode(all, Charset::Set::Windows1252);
        QCOMPARE(text.size(), 256);
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        QCOMPARE(text.at(0xE9), QChar(0xE9));
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x93), QChar(0x201C));
        QCOMPARE(text.at(0x81), QChar(0x81));
        QCOMPARE(Charset::decode("caf\xC3\xA9", Charset::Set::Utf8), QStringLiteral("caf\u00E9"));
        // Encoding takes every byte back.
        QCOMPARE(Charset::encode(text, Charset::Set::Windows1252), all);
    }

    void encodeOutsideWindows1252() {
        QCOMPARE(
            Charset::encode(QStringLiteral("\u20AC \u4E2D \U0001F600"), Charset::Set::Windows1252),
            QByteArray("\x80 &#20013; &#128512;"));
    }
};

QTEST_APPLESS_MAIN(TestCharset)
#include "tst_charset.moc"
