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
    // The fallback: a record's address as written, found as a value on a run's lines of one
    // mark; the tie names the line the value is on.
    void byValue_data() {
        QTest::addColumn<QByteArray>("scripted");
        QTest::addColumn<char>("mark");
        QTest::addColumn<Ties>("ties");
        QTest::newRow("the made link's run, the first record in it")
            << QByteArray("<body>\n<p>a</p>\n<div><a href=\"made.html\">m</a><a "
                          "href=\"other.html\">o</a></div>\n</body>")
            << '+' << Ties{"1:app.js@4"};
        // Values are compared with their references resolved, as the record holds them.
        QTest::newRow("references in the value")
            << QByteArray("<body>\n<p>a</p>\n<img src=\"i.png?a=1&amp;b=2\">\n</body>") << '+'
            << Ties{"3:inline.js@3"};
        QTest::newRow("no value in the run")
            << QByteArray("<body>\n<p>a</p>\n<p>new</p>\n</body>") << '+' << Ties{};
        // Added values tie no removal, removed ones no addition.
        QTest::newRow("removed lines are read for removals only")
            << QByteArray("<body>\n<p>b</p>\n</body>") << '+' << Ties{};
        QTest::newRow("a removal")
            << QByteArray("<body>\n<p>b</p>\n</body>") << '-' << Ties{"1:app.js@1"};
        QTest::newRow("one run each")
            << QByteArray("<body>\n<a href=\"made.html\">m</a>\n<a href=\"made.html\">a</a>\n"
                          "<a href=\"unknown.html\">u</a><img src=\"i.png?a=1&amp;b=2\">\n</body>")
            << '+' << Ties{"1:app.js@1", "3:inline.js@4"};
    }
    void byValue() {
        QFETCH(QByteArray, scripted);
        QFETCH(char, mark);
        QFETCH(Ties, ties);
        const ScriptChanges changes =
            ScriptChanges::compare("<body>\n<a href=\"made.html\">a</a>\n</body>", scripted);
        ElementRecords records{link("kept.html"), link("made.html"), link("other.html"),
                               link("i.png?a=1&b=2"), link("unknown.html")};
        for (int i = 0; i < records.size(); ++i)
            records[i].index = i;
        const QList<ScriptProvenance::Made> scripts{
            {1, {QStringLiteral("http://127.0.0.1/app.js"), 3, 5, QString()}},
            {2, {QStringLiteral("http://127.0.0.1/app.js"), 9, 1, QString()}},
            {3, {QStringLiteral("http://127.0.0.1/inline.js"), 1, 1, QString()}},
            // The engine named no script for it.
            {4, {}}};
        const QHash<int, RunValues::Tie> found = RunValues::match(
            RunValues::collect(changes.lines, changes.runs, mark), records, scripts);
        Ties got;
        for (int run = 0; run < changes.runs.size(); ++run) {
            if (found.contains(run)) {
                const RunValues::Tie &tie = found.value(run);
                got.append(QByteArray::number(tie.record.record) + ':' +
                           QUrl(tie.record.script.url).fileName().toUtf8() + '@' +
                           QByteArray::number(tie.line));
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
