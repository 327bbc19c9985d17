#include "text/runelements.h"
#include "text/scriptchanges.h"

#include <QTest>

using Elements = QList<RunElements::Element>;
using Attributes = QList<QPair<QByteArray, QByteArray>>;

class TestRunElements final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each run's first added element, numbered as body.getElementsByTagName('*') numbers it.
    void find_data() {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QByteArray>("scripted");
        QTest::addColumn<Elements>("elements");
        QTest::newRow("appended after a script")
            << QByteArray("<body>\n<p>a</p>\n<script>go()</script>\n</body>")
            << QByteArray("<body>\n<p>a</p>\n<script>go()</script><div id=\"x\"><b>b</b></div>\n"
                          "</body>")
            << Elements{{0, 3, 2, "<div id=\"x\">"}};
        // What reads like tags in a comment, a quoted value or a script's text is none.
        QTest::newRow("comments, values and script text take no number")
            << QByteArray("<body>\n<!-- <p> -->\n<a title=\"x><i>\">a</a>\n"
                          "<script>if (a<b) s='<p>';</script>\n<style>p>i{}</style>\n</body>")
            << QByteArray("<body>\n<!-- <p> -->\n<a title=\"x><i>\">a</a>\n"
                          "<script>if (a<b) s='<p>';</script>\n<style>p>i{}</style>\n<p>new</p>\n"
                          "</body>")
            << Elements{{0, 6, 3, "<p>"}};
        // A template's contents are written out but are no descendants: the number after the
        // template counts the template alone.
        QTest::newRow("template contents take no number")
            << QByteArray("<body>\n<template><p>t</p><template><i>u</i></template></template>\n"
                          "</body>")
            << QByteArray("<body>\n<template><p>t</p><template><i>u</i></template></template>\n"
                          "<section>s</section>\n</body>")
            << Elements{{0, 7, 1, "<section>"}};
        QTest::newRow("an added template's contents are no element of their own")
            << QByteArray("<body>\n<p>a</p>\n</body>")
            << QByteArray("<body>\n<p>a</p>\n<template><p>t</p></template>\n</body>")
            << Elements{{0, 2, 1, "<template>"}};
        // A run of removed lines and then added ones: the element is the first added.
        QTest::newRow("replaced, and a second run further on")
            << QByteArray("<body><p>a</p><p>b</p><p>c</p><p>d</p></body>")
            << QByteArray("<body><p>a</p><p class=\"x\">b</p><p>c</p><p>d</p><ul><li>e</li>"
                          "</ul></body>")
            << Elements{{0, 3, 1, "<p class=\"x\">"}, {1, 6, 4, "<ul>"}};
        QTest::newRow("a run of text or end tags alone has none")
            << QByteArray("<body>\n<p>a\nb</p>\n</body>")
            << QByteArray("<body>\n<p>a\nc</p>\n</body>") << Elements{};
        QTest::newRow("the body's own tag is no descendant")
            << QByteArray() << QByteArray("<body class=\"x\"><p>a</p></body>")
            << Elements{{0, 1, 0, "<p>"}};
        // A tag whose value holds a line break spans lines; the scanner goes on past it.
        QTest::newRow("start tag across lines")
            << QByteArray("<body>\n<p>a</p>\n</body>")
            << QByteArray("<body>\n<p>a</p>\n<p title=\"one\ntwo\">b</p>\n<i>c</i>\n</body>")
            << Elements{{0, 2, 1, "<p title=\"one\ntwo\">"}};
    }
    void find() {
        QFETCH(QByteArray, served);
        QFETCH(QByteArray, scripted);
        QFETCH(Elements, elements);
        const ScriptChanges changes = ScriptChanges::compare(served, scripted);
        QCOMPARE(changes.failure, QString());
        const Elements found = RunElements::find(changes.lines, changes.runs);
        QCOMPARE(found.size(), elements.size());
        for (int i = 0; i < found.size(); ++i) {
            QCOMPARE(found.at(i).run, elements.at(i).run);
            QCOMPARE(found.at(i).line, elements.at(i).line);
            QCOMPARE(found.at(i).element, elements.at(i).element);
            QCOMPARE(found.at(i).startTag, elements.at(i).startTag);
        }
    }

    // A start tag read back as the engine's element says it: names as written, values resolved.
    void parseStartTag_data() {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Attributes>("attributes");
        QTest::newRow("plain") << QByteArray("<p>") << true << QByteArray("p") << Attributes{};
        QTest::newRow("references")
            << QByteArray("<a href=\"a?x=1&amp;y=&quot;2&quot;\" title=\"&lt;&gt;&nbsp;&#233;\">")
            << true << QByteArray("a")
            << Attributes{{"href", "a?x=1&y=\"2\""}, {"title", "<>\xC2\xA0\xC3\xA9"}};
        QTest::newRow("empty value, bare attribute, '>' in a value, foreign names")
            << QByteArray("<svg viewBox=\"0 0 1 1\" hidden=\"\" data-x=\"a>b\" xlink:href=\"#u\">")
            << true << QByteArray("svg")
            << Attributes{
                   {"viewBox", "0 0 1 1"}, {"hidden", ""}, {"data-x", "a>b"}, {"xlink:href", "#u"}};
        QTest::newRow("self-closing") << QByteArray("<path d=\"M0\"/>") << true
                                      << QByteArray("path") << Attributes{{"d", "M0"}};
        QTest::newRow("end tag") << QByteArray("</p>") << false << QByteArray() << Attributes{};
        QTest::newRow("unclosed value")
            << QByteArray("<a href=\"x>") << false << QByteArray() << Attributes{};
    }
    void parseStartTag() {
        QFETCH(QByteArray, tag);
        QFETCH(bool, valid);
        QFETCH(QByteArray, name);
        QFETCH(Attributes, attributes);
        const std::optional<RunElements::Tag> parsed = RunElements::parseStartTag(tag);
        QCOMPARE(parsed.has_value(), valid);
        if (!parsed)
            return;
        QCOMPARE(parsed->name, name);
        QCOMPARE(parsed->attributes, attributes);
    }
};

QTEST_APPLESS_MAIN(TestRunElements)
#include "tst_runelements.moc"
