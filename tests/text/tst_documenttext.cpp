#include "text/documenttext.h"
#include "text/textlines.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestDocumentText final : public QObject {
    Q_OBJECT

    static void texts() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one line") << QByteArray("abc");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone CR") << QByteArray("a\rb\r");
        QTest::newRow("lone LF") << QByteArray("a\nb");
        QTest::newRow("LF CR") << QByteArray("a\n\rb");
        QTest::newRow("breaks only") << QByteArray("\r\n\n\r\r");
        QTest::newRow("odd bytes") << QByteArray("\0\xFF\r\n\xE9\xC3(", 7);
    }

private Q_SLOTS:
    // The one-pass conversions give what the line rules give.
    void sameAsLineRules_data() { texts(); }
    void sameAsLineRules() {
        QFETCH(QByteArray, text);
        const QByteArray view = DocumentText::viewTextOf(text);
        QCOMPARE(view, DocumentText::viewText(TextLines::split(text)));
        // An unshared text is converted in its own buffer.
        QCOMPARE(DocumentText::viewTextOf(QByteArray(text.constData(), text.size())), view);
        QCOMPARE(DocumentText::lines(view), TextLines::split(text));
        for (const QByteArray &lineBreak : {QByteArray("\r\n"), QByteArray("\n")}) {
            QCOMPARE(DocumentText::fileBytes(view, lineBreak),
                     TextLines::join(TextLines::split(text), lineBreak));
            // A view holding breaks of any kind, a trailing one included.
            QCOMPARE(DocumentText::fileBytes(text, lineBreak),
                     TextLines::join(DocumentText::lines(text), lineBreak));
        }
    }

    void clipboard_data() {
        QTest::addColumn<QByteArray>("selected");
        QTest::addColumn<QByteArray>("clipboard");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("lines") << QByteArray("a\nb") << QByteArray("a\r\nb");
        QTest::newRow("trailing break") << QByteArray("a\n") << QByteArray("a\r\n");
    }
    void clipboard() {
        QFETCH(QByteArray, selected);
        QFETCH(QByteArray, clipboard);
        QCOMPARE(DocumentText::toClipboard(selected), clipboard);
        QCOMPARE(DocumentText::fromClipboard(clipboard), selected);
        QCOMPARE(DocumentText::fromClipboard("x\ry\r\n"), QByteArray("x\ny\n"));
    }

    void search_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<int>("at");
        QTest::newRow("capitals") << QByteArray("x<HEAD>") << QByteArray("<head>") << 1;
        QTest::newRow("first wins") << QByteArray("</header></head>") << QByteArray("</head") << 0;
        QTest::newRow("missing") << QByteArray("<body>") << QByteArray("<body ") << -1;
        QTest::newRow("at the very end") << QByteArray("ab<Body ") << QByteArray("<body ") << 2;
        QTest::newRow("other letters exact")
            << QByteArray("<h\xC9\x41\x44>") << QByteArray("<head>") << -1;
    }
    void search() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, needle);
        QFETCH(int, at);
        QCOMPARE(DocumentText::indexOfIgnoringCase(text.constData(), text.size(), needle), at);
    }
};

QTEST_APPLESS_MAIN(TestDocumentText)
#include "tst_documenttext.moc"
