#include "browser/pagemarks.h"
#include "browser/scriptsummary.h"
#include "common/elementrecordfixture.h"

#include <QtTest>

using Kind = ElementRecord::Kind;
using Lines = QList<QByteArray>;

namespace {

const QString page = QStringLiteral("http://x.org/page.html");
const QString app = QStringLiteral("http://x.org/app.js");

ElementRecords records(const QList<std::pair<Kind, QByteArray>> &elements) {
    ElementRecords out;
    for (const auto &[kind, value] : elements) {
        out.append(elementRecord(kind, value));
        out.last().index = int(out.size() - 1);
    }
    return out;
}

ScriptSource source(const QString &url, int line = 0, const QString &function = {}) {
    ScriptSource s;
    s.url = url;
    s.line = line;
    s.column = line > 0 ? 1 : 0;
    s.function = function;
    return s;
}

AttributeChange change(int record, const QByteArray &attribute, const QByteArray &oldValue,
                       const QByteArray &newValue, const QString &script, int times = 1) {
    AttributeChange c;
    c.record = record;
    c.attribute = attribute;
    c.oldValue = oldValue;
    c.newValue = newValue;
    c.times = times;
    c.script.url = script;
    return c;
}

// The marks as the window makes them: the records compared with the provenance's changes.
ScriptSummary::Marks marks(const ElementRecords &scripted, const ElementRecords &served,
                           const ScriptProvenance &provenance) {
    ScriptSummary::Marks m;
    m.document = page + QStringLiteral("#top");
    m.scripted = scripted;
    m.served = served;
    m.provenance = provenance;
    m.comparison = PageMarks::compare(scripted, served, &provenance);
    return m;
}

// Each line with where it leads, as the tests spell them.
QStringList shown(const QList<ScriptSummary::Line> &lines) {
    QStringList out;
    for (const ScriptSummary::Line &l : lines) {
        QString text = l.text;
        if (!l.target.list.isEmpty())
            text += QStringLiteral("  => %1%2 %3")
                        .arg(l.target.removedBox ? QStringLiteral("removed ") : QString(),
                             QString::fromUtf8(l.target.list))
                        .arg(l.target.line);
        else if (l.element)
            text += QStringLiteral("  => no list");
        out.append(text);
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(ScriptSummary::Marks)
Q_DECLARE_METATYPE(ScriptSummary::ListLines)

class ScriptSummaryTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data() {
        QTest::addColumn<ScriptSummary::Marks>("marks");
        QTest::addColumn<ScriptSummary::ListLines>("lists");
        QTest::addColumn<QStringList>("expected");

        const ElementRecords served = records({{Kind::Anchor, "http://x.org/kept"},
                                               {Kind::Anchor, "http://x.org/p1"},
                                               {Kind::Meta, "description=served"},
                                               {Kind::Image, "http://x.org/gone.png"},
                                               {Kind::Anchor, "http://x.org/gone"},
                                               {Kind::Link, "http://x.org/old.css"}});
        {
            // The page's scripts left the elements alone.
            ScriptProvenance p;
            QTest::newRow("nothing done")
                << marks(served, served, p) << ScriptSummary::ListLines{}
                << QStringList{QStringLiteral(
                       "No script made, removed or changed an element of the lists.")};
        }
        {
            // app.js made two elements, rewrote a link and removed an image; an inline script
            // made a link and changed the description; what no one named comes last. The
            // removed ones lead to the lines of their lists' boxes, counted per list.
            const ElementRecords scripted = records({{Kind::Anchor, "http://x.org/kept"},
                                                     {Kind::Anchor, "http://x.org/p1?ref"},
                                                     {Kind::Meta, "description=scripted"},
                                                     {Kind::Anchor, "http://x.org/made"},
                                                     {Kind::Image, "http://x.org/made.png"},
                                                     {Kind::Anchor, "http://x.org/inline"},
                                                     {Kind::RoleImage, ""},
                                                     {Kind::Link, "http://x.org/new.css"}});
            ScriptProvenance p;
            p.made = {{3, source(app, 2, QStringLiteral("addLink"))},
                      {4, source(app, 9)},
                      {5, source(page, 14)},
                      {7, source(page, 21)}};
            p.changed = {change(1, "href", "http://x.org/p1", "http://x.org/p1?ref", app, 3),
                         change(2, "content", "served", "scripted", page)};
            p.removed = {{Kind::Image, "http://x.org/gone.png", source(app)}};
            p.bounds = {QStringLiteral("Only the first 20,000 changes are kept.")};
            const ScriptSummary::ListLines lists{
                {"hyperlinks",
                 {"http://x.org/kept", "http://x.org/p1?ref", "http://x.org/made",
                  "http://x.org/inline"}},
                {"images", {"http://x.org/made.png"}},
                {"linked-files", {"http://x.org/new.css"}},
                {"meta", {R"(<META name="description" content="scripted">)"}}};
            QTest::newRow("per script")
                << marks(scripted, served, p) << lists
                << QStringList{
                       QStringLiteral("3 scripts: made 5, removed 3, changed 2"),
                       QStringLiteral("Bound reached: Only the first 20,000 changes are kept."),
                       QString(),
                       QStringLiteral("http://x.org/app.js: made 2, removed 1, changed 1"),
                       QStringLiteral("  made (2):"),
                       QStringLiteral("    a http://x.org/made  (line 2, in addLink())  => "
                                      "hyperlinks 2"),
                       QStringLiteral("    img http://x.org/made.png  (line 9)  => images 0"),
                       QStringLiteral("  removed (1):"),
                       QStringLiteral("    img http://x.org/gone.png  => removed images 1"),
                       QStringLiteral("  changed (1):"),
                       QStringLiteral("    a href \"http://x.org/p1\" -> \"http://x.org/p1?ref\" "
                                      "(set 3 times)  => hyperlinks 1"),
                       QString(),
                       QStringLiteral("inline scripts of http://x.org/page.html (lines 14, 21): "
                                      "made 2, changed 1"),
                       QStringLiteral("  made (2):"),
                       QStringLiteral("    a http://x.org/inline  (line 14)  => hyperlinks 3"),
                       QStringLiteral("    link http://x.org/new.css  (line 21)  => "
                                      "linked-files 0"),
                       QStringLiteral("  changed (1):"),
                       QStringLiteral("    meta <META name=\"description\" content=\"scripted\">: "
                                      "content \"served\" -> \"scripted\"  => meta 0"),
                       QString(),
                       QStringLiteral("unknown script (the engine did not say which): made 1, "
                                      "removed 2"),
                       QStringLiteral("  made (1):"),
                       QStringLiteral("    role-img (no address)  => no list"),
                       QStringLiteral("  removed (2):"),
                       QStringLiteral("    a http://x.org/gone  => removed hyperlinks 1"),
                       QStringLiteral("    link http://x.org/old.css  => removed linked-files 1"),
                   };
        }
        {
            // A made value the lists' duplicate rule folded into an earlier line leads there; one
            // that no line holds leads to its list without a line; an address's password is
            // masked, and a script without an address is said so.
            const ElementRecords scripted = records({{Kind::Anchor, "http://x.org/kept"},
                                                     {Kind::Anchor, "HTTP://X.ORG/KE"},
                                                     {Kind::Anchor, "http://u:secret@x.org/"},
                                                     {Kind::Anchor, ""}});
            ScriptProvenance p;
            p.made = {{1, source(QString(), 1)}, {2, source(QString(), 1)}};
            const ScriptSummary::ListLines lists{{"hyperlinks", {"http://x.org/kept", ""}}};
            QTest::newRow("folded, missing and masked")
                << marks(scripted, records({{Kind::Anchor, "http://x.org/kept"}}), p) << lists
                << QStringList{
                       QStringLiteral("2 scripts: made 3"),
                       QString(),
                       QStringLiteral("script without an address (line 1): made 2"),
                       QStringLiteral("  made (2):"),
                       QStringLiteral("    a HTTP://X.ORG/KE  (line 1)  => hyperlinks 0"),
                       QStringLiteral("    a http://u:****@x.org/  (line 1)  => hyperlinks -1"),
                       QString(),
                       QStringLiteral("unknown script (the engine did not say which): made 1"),
                       QStringLiteral("  made (1):"),
                       QStringLiteral("    a (no address)  => hyperlinks 1"),
                   };
        }
        {
            // An inline script's heading names a few of its lines and counts the rest.
            QList<std::pair<Kind, QByteArray>> made;
            ScriptProvenance p;
            QStringList elements;
            for (int i = 0; i < 10; ++i) {
                made.append({Kind::Link, "http://x.org/" + QByteArray::number(i) + ".css"});
                p.made.append({i, source(page, 10 - i)});
                elements.append(QStringLiteral("    link http://x.org/%1.css  (line %2)  => "
                                               "linked-files -1")
                                    .arg(i)
                                    .arg(10 - i));
            }
            QTest::newRow("inline lines counted")
                << marks(records(made), {}, p) << ScriptSummary::ListLines{}
                << QStringList{QStringLiteral("1 script: made 10"), QString(),
                               QStringLiteral("inline scripts of http://x.org/page.html (lines 1, "
                                              "2, 3, 4, 5, 6, 7, 8, and 2 more): made 10"),
                               QStringLiteral("  made (10):")} +
                       elements;
        }
        {
            // A script that made more than is listed: all counted, the rest said.
            QList<std::pair<Kind, QByteArray>> many;
            ScriptProvenance p;
            for (int i = 0; i < ScriptSummary::maxListed + 2; ++i) {
                many.append({Kind::Image, "http://x.org/" + QByteArray::number(i) + ".png"});
                p.made.append({i, source(app, 5)});
            }
            QStringList expected{QStringLiteral("1 script: made 1002"), QString(),
                                 QStringLiteral("http://x.org/app.js: made 1002"),
                                 QStringLiteral("  made (1002):")};
            for (int i = 0; i < ScriptSummary::maxListed; ++i)
                expected.append(
                    QStringLiteral("    img http://x.org/%1.png  (line 5)  => images -1").arg(i));
            expected.append(QStringLiteral("    ... and 2 more"));
            QTest::newRow("bounded")
                << marks(records(many), {}, p) << ScriptSummary::ListLines{} << expected;
        }
    }

    void lines() {
        QFETCH(ScriptSummary::Marks, marks);
        QFETCH(ScriptSummary::ListLines, lists);
        QFETCH(QStringList, expected);
        const QStringList actual = shown(ScriptSummary::lines(marks, lists));
        // Line by line first: a difference names its line.
        for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        QCOMPARE(actual.size(), expected.size());
    }
};

QTEST_GUILESS_MAIN(ScriptSummaryTest)
#include "tst_scriptsummary.moc"
