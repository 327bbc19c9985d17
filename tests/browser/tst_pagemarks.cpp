#include "browser/addressuses.h"
#include "browser/elementkinds.h"
#include "browser/pagemarks.h"
#include "browser/pagereport.h"
#include "browser/pagesnapshot.h"

#include <QJsonDocument>
#include <QtTest>

using Lines = QList<QByteArray>;
using Alt = PageMarks::Alt;

namespace {

// The records a snapshot's lists come from: one per element, in the lists' order.
PageSnapshot withRecords(PageSnapshot s) {
    s.records.clear();
    const auto add = [&s](ElementRecord::Kind kind, const QByteArray &value, const QByteArray &text,
                          bool hasAlt) {
        ElementRecord r;
        r.kind = kind;
        r.index = int(s.records.size());
        r.value = value;
        r.text = text;
        r.hasAlt = hasAlt;
        s.records.append(r);
    };
    for (const QByteArray &href : s.anchorHrefs)
        add(ElementRecord::Kind::Anchor, href, {}, false);
    for (qsizetype i = 0; i < s.images.size(); ++i)
        add(ElementRecord::Kind::Image, s.images.at(i).first, s.images.at(i).second,
            s.imageHasAlt.value(i, true));
    for (const QByteArray &href : s.linkHrefs)
        add(ElementRecord::Kind::Link, href, {}, false);
    s.scripts = PageSnapshot::Scripts::Some;
    return s;
}

} // namespace

class PageMarksTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The kinds' table is read by index of kind and by the snapshot's names; the marked lists
    // come from it in the order the window's pages and the report use.
    void kindTable() {
        for (int k = 0; k < ElementRecord::kindCount; ++k) {
            const ElementKind &row = ElementKinds::all()[std::size_t(k)];
            QCOMPARE(int(row.kind), k);
            QCOMPARE(ElementKinds::fromScriptName(row.scriptName), &row);
        }
        QCOMPARE(ElementKinds::fromScriptName("script"), nullptr);
        using Kind = ElementRecord::Kind;
        const QList<PageMarks::MarkedList> &lists = PageMarks::markedLists();
        QCOMPARE(lists.size(), 4);
        const QList<std::tuple<QByteArray, Kind, QList<Kind>>> expected{
            {"hyperlinks", Kind::Anchor, {Kind::Anchor, Kind::Area}},
            {"images", Kind::Image, {Kind::Image, Kind::InputImage}},
            {"linked-files", Kind::Link, {Kind::Link}},
            {"meta", Kind::Meta, {Kind::Meta}}};
        for (qsizetype i = 0; i < lists.size(); ++i) {
            QCOMPARE(QByteArray(lists.at(i).name), std::get<0>(expected.at(i)));
            QCOMPARE(lists.at(i).lineKind, std::get<1>(expected.at(i)));
            QCOMPARE(lists.at(i).removedKinds, std::get<2>(expected.at(i)));
            QCOMPARE(&PageMarks::markedList(lists.at(i).name), &lists.at(i));
        }
    }

    void altFinding_data() {
        QTest::addColumn<QByteArray>("src");
        QTest::addColumn<QByteArray>("alt");
        QTest::addColumn<bool>("hasAlt");
        QTest::addColumn<Alt>("finding");
        const QByteArray src("http://x.org/img/Logo%20Big.png?v=2#top");
        QTest::newRow("no attribute") << src << QByteArray() << false << Alt::Missing;
        QTest::newRow("empty") << src << QByteArray() << true << Alt::Empty;
        QTest::newRow("blanks only") << src << QByteArray(" \t ") << true << Alt::Empty;
        QTest::newRow("file name, decoded, any case")
            << src << QByteArray("logo big.PNG") << true << Alt::Placeholder;
        QTest::newRow("other image file name")
            << src << QByteArray("DSC0001.Jpeg") << true << Alt::Placeholder;
        QTest::newRow("placeholder word")
            << src << QByteArray(" Spacer ") << true << Alt::Placeholder;
        QTest::newRow("word inside a text")
            << src << QByteArray("A photo of the team") << true << Alt::Fine;
        QTest::newRow("file name without extension")
            << QByteArray("http://x.org/chart") << QByteArray("CHART") << true << Alt::Placeholder;
        QTest::newRow("data address has no file name")
            << QByteArray("data:image/png;base64,AAAA") << QByteArray("png;base64,AAAA") << true
            << Alt::Fine;
        QTest::newRow("real text") << src << QByteArray("Vantorel logo") << true << Alt::Fine;
    }
    void altFinding() {
        QFETCH(QByteArray, src);
        QFETCH(QByteArray, alt);
        QFETCH(bool, hasAlt);
        QFETCH(Alt, finding);
        QCOMPARE(PageMarks::altFinding(src, alt, hasAlt), finding);
    }

    // The link check's addresses: every distinct one per list, kinds counted, the first text kept;
    // a list line no record holds (past the records' bound) joins its list's group.
    void addressUses() {
        using Kind = ElementRecord::Kind;
        ElementRecords records;
        const auto add = [&records](Kind kind, const char *value, const char *text) {
            ElementRecord r;
            r.kind = kind;
            r.index = int(records.size());
            r.value = value;
            (kind == Kind::Link ? r.rel : r.text) = text;
            records.append(r);
        };
        add(Kind::Link, "/s.css", "stylesheet");
        add(Kind::Anchor, "/x", "");
        add(Kind::Image, "/x", "pic");
        add(Kind::Anchor, "/x", "X");
        add(Kind::Area, "/x", "Map");
        add(Kind::Meta, "<META name=\"a\" content=\"b\">", "");
        add(Kind::Anchor, "/y", "Y");
        add(Kind::Anchor, "/x?keep=1", "K");
        QList<AddressUse> uses = AddressUses::of(records);
        AddressUses::addLines(uses, "hyperlinks", {"/x?keep=1", "/z"});
        AddressUses::addLines(uses, "linked-files", {"/s.css"});
        QStringList shown;
        for (const AddressUse &use : uses)
            shown.append(QString::fromUtf8(use.list + ' ' + use.address + " [" + use.elements +
                                           "] " + use.text));
        QCOMPARE(shown, (QStringList{QStringLiteral("hyperlinks /x [a 2, area 1] X"),
                                     QStringLiteral("hyperlinks /y [a 1] Y"),
                                     QStringLiteral("hyperlinks /x?keep=1 [a 1] K"),
                                     QStringLiteral("hyperlinks /z [] "),
                                     QStringLiteral("images /x [img 1] pic"),
                                     QStringLiteral("linked-files /s.css [link 1] stylesheet")}));
    }

    // The presence list travels beside the images and follows their duplicate rule; a result
    // without it (an older script) still reads, as attributes present.
    void altPresence() {
        const QByteArray json("{\"a\":[],\"img\":[\"a.png\",\"\",\"A.PNG\",\"x\",\"b.png\",\"\"],"
                              "\"meta\":[],\"link\":[],"
                              "\"imgAlt\":[\"\",\"1\",\"1\"]}");
        const auto s = PageSnapshot::fromJson(json);
        QVERIFY(s);
        QCOMPARE(s->imageHasAlt, (QList<bool>{false, true, true}));
        const PageLists lists = PageLists::build(*s);
        QCOMPARE(lists.images, (Lines{"a.png", "b.png"}));
        QCOMPARE(lists.imageHasAlt, (QList<bool>{false, true}));
        const QByteArray mismatched(
            "{\"a\":[],\"img\":[\"a.png\",\"\"],\"meta\":[],\"link\":[],\"imgAlt\":[\"\",\"1\"]}");
        QVERIFY(!PageSnapshot::fromJson(mismatched));
        const QByteArray withoutPresence(
            "{\"a\":[],\"img\":[\"a.png\",\"\"],\"meta\":[],\"link\":[]}");
        const auto old = PageSnapshot::fromJson(withoutPresence);
        QVERIFY(old);
        QCOMPARE(PageLists::build(*old).imageHasAlt, (QList<bool>{true}));
    }

    void report() {
        PageSnapshot scripted;
        scripted.anchorHrefs = {"http://x.org/a", "http://x.org/new"};
        scripted.images = {{"http://x.org/i/cat.png", "cat.png"}, {"http://x.org/i/d.gif", ""}};
        scripted.imageHasAlt = {true, false};
        scripted.linkHrefs = {"http://x.org/s.css"};
        PageSnapshot served = scripted;
        served.anchorHrefs = {"http://x.org/a", "http://x.org/old"};
        scripted = withRecords(scripted);
        const PageLists final = PageLists::build(scripted);
        // axe found the second picture without a text.
        AltTriage::AxeResult axe{true, QString(), {}};
        axe.nodes.append({3, "image-alt", AltTriage::AxeNode::Outcome::Violation, "critical",
                          QStringLiteral("Images must have alternative text"),
                          QStringLiteral("Element does not have an alt attribute"),
                          QStringLiteral("img:nth-child(2)")});
        const QJsonObject report =
            PageReport::build(final, scripted, {withRecords(served), true, QString()}, axe);
        QCOMPARE(report.value(QStringLiteral("altText"))[QStringLiteral("summary")].toString(),
                 QStringLiteral("2 images: 1 fail (axe), 1 advice"));
        const QByteArray json = QJsonDocument(report.value(QStringLiteral("lists")).toObject())
                                    .toJson(QJsonDocument::Compact);
        const QByteArray expected(
            "{\"hyperlinks\":{\"lines\":[{\"marks\":[],\"value\":\"http://x.org/"
            "a\"},{\"marks\":[\"made by "
            "script\"],\"value\":\"http://x.org/new\"}],\"removedByScript\":[\"http://x.org/"
            "old\"]},"
            "\"images\":{\"lines\":[{\"alt\":\"cat.png\",\"hasAlt\":true,\"marks\":[\"alt looks "
            "like a file name or placeholder\"],\"value\":\"http://x.org/i/cat.png\"},"
            "{\"alt\":\"\",\"hasAlt\":false,\"marks\":[\"image-alt (critical): Element does "
            "not have an alt attribute\"],\"value\":\"http://x.org/i/d.gif\"}],"
            "\"removedByScript\":[]},"
            "\"linked-files\":{\"lines\":[{\"marks\":[],\"value\":\"http://x.org/"
            "s.css\"}],\"removedByScript\":[]},\"meta\":{\"lines\":[],\"removedByScript\":[]}}");
        QCOMPARE(json, expected);
        QCOMPARE(report.value(QStringLiteral("scriptsOff")).toString(), QStringLiteral("read"));
        const QJsonObject failed =
            PageReport::build(final, scripted, {std::nullopt, true, QStringLiteral("x")}, axe);
        QCOMPARE(failed.value(QStringLiteral("scriptsOff")).toString(), QStringLiteral("failed"));
        QCOMPARE(failed
                     .value(QStringLiteral("lists"))[QStringLiteral("hyperlinks")][QStringLiteral(
                         "lines")][1][QStringLiteral("marks")]
                     .toArray()
                     .size(),
                 0);
    }

    // The report shows a value's password masked; the lists keep it.
    void reportMasksPasswords() {
        PageSnapshot scripted;
        scripted.anchorHrefs = {"http://alice:secret0@x.org/a", "mailto:a:b@x.org"};
        scripted.images = {{"https://u:pw@x.org/i.png", "The shop at night"}};
        scripted.imageHasAlt = {true};
        PageSnapshot served = scripted;
        served.anchorHrefs = {"http://bob:pw2@x.org/gone"};
        scripted = withRecords(scripted);
        const PageLists final = PageLists::build(scripted);
        QCOMPARE(final.hyperlinks.value(0), QByteArray("http://alice:secret0@x.org/a"));
        const QJsonObject report = PageReport::build(
            final, scripted, {withRecords(served), true, QString()}, AltTriage::AxeResult{});
        QVERIFY(!QJsonDocument(report).toJson().contains("secret0"));
        QVERIFY(!QJsonDocument(report).toJson().contains("pw2"));
        const QJsonObject lists = report.value(QStringLiteral("lists")).toObject();
        const auto compact = [&](const char *list) {
            return QJsonDocument(lists.value(QLatin1String(list)).toObject())
                .toJson(QJsonDocument::Compact);
        };
        QCOMPARE(compact("hyperlinks"),
                 QByteArray("{\"lines\":[{\"marks\":[\"made by script\"],\"value\":"
                            "\"http://alice:****@x.org/a\"},{\"marks\":[\"made by script\"],"
                            "\"value\":\"mailto:a:b@x.org\"}],\"removedByScript\":["
                            "\"http://bob:****@x.org/gone\"]}"));
        QCOMPARE(
            compact("images"),
            QByteArray("{\"lines\":[{\"alt\":\"The shop at night\",\"hasAlt\":true,\"marks\":[],"
                       "\"value\":\"https://u:****@x.org/i.png\"}],\"removedByScript\":[]}"));
    }
};

QTEST_APPLESS_MAIN(PageMarksTest)
#include "tst_pagemarks.moc"
