#include "browser/runcreators.h"
#include "browser/runvalues.h"
#include "text/scriptchanges.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

// Per run, the made record that ties it ("record:url"), in run order.
using Ties = QList<QByteArray>;

namespace {

ElementRecord link(const QByteArray &written) {
    ElementRecord r;
    r.written = written;
    r.value = "http://127.0.0.1/" + written;
    return r;
}

} // namespace

class TestRunTies final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The fallback: a made record's address as written, found as a value on a run's added lines.
    void byValue_data() {
        QTest::addColumn<QByteArray>("scripted");
        QTest::addColumn<Ties>("ties");
        QTest::newRow("the made link's run, the first made record in it")
            << QByteArray("<body>\n<p>a</p>\n<div><a href=\"made.html\">m</a><a "
                          "href=\"other.html\">o</a></div>\n</body>")
            << Ties{"1:app.js"};
        // Values are compared with their references resolved, as the record holds them.
        QTest::newRow("references in the value")
            << QByteArray("<body>\n<p>a</p>\n<img src=\"i.png?a=1&amp;b=2\">\n</body>")
            << Ties{"3:inline.js"};
        QTest::newRow("in the served lines only: no tie")
            << QByteArray("<body>\n<p>a</p>\n<p>new</p>\n</body>") << Ties{};
        // A removed line names no script: the value must be on an added one.
        QTest::newRow("removed lines hold no value") << QByteArray("<body>\n</body>") << Ties{};
        QTest::newRow("one run each")
            << QByteArray("<body>\n<a href=\"made.html\">m</a>\n<p>a</p>\n"
                          "<a href=\"unknown.html\">u</a><img src=\"i.png?a=1&amp;b=2\">\n</body>")
            << Ties{"1:app.js", "3:inline.js"};
    }
    void byValue() {
        QFETCH(QByteArray, scripted);
        QFETCH(Ties, ties);
        const ScriptChanges changes = ScriptChanges::compare("<body>\n<p>a</p>\n</body>", scripted);
        ElementRecords records{link("kept.html"), link("made.html"), link("other.html"),
                               link("i.png?a=1&b=2"), link("unknown.html")};
        for (int i = 0; i < records.size(); ++i)
            records[i].index = i;
        const QList<ScriptProvenance::Made> made{
            {1, {QStringLiteral("http://127.0.0.1/app.js"), 3, 5, QString()}},
            {2, {QStringLiteral("http://127.0.0.1/app.js"), 9, 1, QString()}},
            {3, {QStringLiteral("http://127.0.0.1/inline.js"), 1, 1, QString()}},
            // Made, but the engine named no script for it.
            {4, {}}};
        const QHash<int, ScriptProvenance::Made> found =
            RunValues::match(RunValues::collect(changes.lines, changes.runs), records, made);
        Ties got;
        for (int run = 0; run < changes.runs.size(); ++run) {
            if (found.contains(run)) {
                const ScriptProvenance::Made &m = found.value(run);
                got.append(QByteArray::number(m.record) + ':' +
                           QUrl(m.script.url).fileName().toUtf8());
            }
        }
        QCOMPARE(got, ties);
    }

    // The engine's element is the start tag's only when name, attributes, their order and values
    // all agree: an element a script changed since the body was read names no script.
    void sameTag_data() {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QByteArray>("engine");
        QTest::addColumn<bool>("same");
        const QByteArray tag("<a href=\"x?a=1&amp;b=2\" class=\"c\">");
        QTest::newRow("alike") << tag << QByteArray(R"(["a",[["href","x?a=1&b=2"],["class","c"]]])")
                               << true;
        QTest::newRow("value changed")
            << tag << QByteArray(R"(["a",[["href","y"],["class","c"]]])") << false;
        QTest::newRow("attribute added")
            << tag << QByteArray(R"(["a",[["href","x?a=1&b=2"],["class","c"],["id","i"]]])")
            << false;
        QTest::newRow("other element")
            << tag << QByteArray(R"(["p",[["href","x?a=1&b=2"],["class","c"]]])") << false;
        QTest::newRow("none there") << tag << QByteArray("[null]") << false;
        QTest::newRow("non-ASCII value")
            << QByteArray("<img alt=\"caf\xC3\xA9&nbsp;\">")
            << QByteArray("[\"img\",[[\"alt\",\"caf\xC3\xA9\xC2\xA0\"]]]") << true;
    }
    void sameTag() {
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, engine);
        QFETCH(bool, same);
        const std::optional<RunElements::Tag> parsed = RunElements::parseStartTag(tag);
        QVERIFY(parsed);
        const QJsonDocument json = QJsonDocument::fromJson(engine);
        QVERIFY(!json.isNull());
        const QJsonValue element = json.isArray() && engine.startsWith("[null")
                                       ? json.array().at(0)
                                       : QJsonValue(json.array());
        QCOMPARE(RunCreators::sameTag(*parsed, element), same);
    }
};

QTEST_MAIN(TestRunTies)
#include "tst_runties.moc"
