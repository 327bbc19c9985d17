#include "browser/addressuses.h"
#include "browser/altfindings.h"
#include "browser/alttriage.h"
#include "browser/elementkinds.h"
#include "browser/pagemarks.h"
#include "browser/pagereport.h"
#include "browser/pagesnapshot.h"

#include "common/elementrecordfixture.h"
#include "common/findingrowtext.h"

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

ElementRecords numbered(ElementRecords records) {
    for (qsizetype i = 0; i < records.size(); ++i)
        records[i].index = int(i);
    return records;
}

AttributeChange change(int record, const QByteArray &attribute, const QByteArray &oldValue,
                       const QByteArray &newValue, const QString &script = {}) {
    AttributeChange c;
    c.record = record;
    c.attribute = attribute;
    c.oldValue = oldValue;
    c.newValue = newValue;
    c.script.url = script;
    return c;
}

ScriptSource source(const QString &url, int line, int column, const QString &function) {
    ScriptSource s;
    s.url = url;
    s.line = line;
    s.column = column;
    s.function = function;
    return s;
}

} // namespace

using Records = ElementRecords;
using Changes = QList<AttributeChange>;
using Flags = QList<bool>;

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

    // Every alt finding the summary counts has a row with its element, also those no list line
    // stands for; a row leads to the line that shows its address (the equal line, or the one the
    // lists' duplicate rule folded it into), in the list its kind belongs to.
    void altFindingRows() {
        using Kind = ElementRecord::Kind;
        using Outcome = AltTriage::AxeNode::Outcome;
        ElementRecords records;
        AltTriage::AxeResult axe{true, QString(), {}};
        const auto add = [&](Kind kind, const QByteArray &value, const QByteArray &alt, bool hasAlt,
                             const QByteArray &rule, Outcome outcome) {
            ElementRecord r;
            r.kind = kind;
            r.index = int(records.size());
            (kind == Kind::RoleImage ? r.written : r.value) = value;
            r.text = alt;
            r.hasAlt = hasAlt;
            records.append(r);
            if (!rule.isEmpty())
                axe.nodes.append({r.index, rule, outcome, "critical", QStringLiteral("Help"),
                                  QStringLiteral("Message"), QString()});
        };
        add(Kind::Anchor, "http://x/a", "A", false, {}, Outcome::Pass);
        add(Kind::Image, "http://x/pic.png", {}, false, "image-alt", Outcome::Violation);
        add(Kind::Image, "http://x/pic.png", {}, false, "image-alt", Outcome::Violation);
        add(Kind::Image, "HTTP://X/PIC", {}, false, "image-alt", Outcome::Violation);
        add(Kind::InputImage, "http://x/go.png", {}, false, "input-image-alt", Outcome::Violation);
        add(Kind::RoleImage, "SVG", {}, false, "role-img-alt", Outcome::Violation);
        add(Kind::Area, "http://x/map", {}, false, "area-alt", Outcome::Violation);
        add(Kind::Image, "http://x/photo.jpg", "photo.jpg", true, "image-redundant-alt",
            Outcome::Incomplete);
        add(Kind::Image, "http://x/fine.png", "A map of the shop", true, {}, Outcome::Pass);
        const QList<AltTriage::Finding> findings = AltTriage::triage(records, axe);
        const QList<AltFindings::List> lists{
            {"images",
             QStringLiteral("Images"),
             {"http://x/pic.png", "http://x/photo.jpg", "http://x/fine.png"}},
            {"hyperlinks", QStringLiteral("Hyperlinks"), {"http://x/a", "http://x/map"}}};
        const QList<FindingRow> rows = AltFindings::rows(records, findings, lists);
        QStringList shown;
        for (const FindingRow &row : rows)
            shown.append(findingRowText(row));
        const QString noAlt = QStringLiteral("|(no alt attribute)|");
        const QString message = QStringLiteral(" (critical)|Message (Help)");
        QCOMPARE(
            shown,
            (QStringList{
                QStringLiteral("fail 0:0 Images 1|fail (axe)|img|http://x/pic.png") + noAlt +
                    QStringLiteral("image-alt") + message,
                QStringLiteral("fail 0:0 Images 1|fail (axe)|img|http://x/pic.png") + noAlt +
                    QStringLiteral("image-alt") + message,
                QStringLiteral("fail 0:0 Images 1|fail (axe)|img|HTTP://X/PIC") + noAlt +
                    QStringLiteral("image-alt") + message,
                QStringLiteral("fail - none|fail (axe)|input-image|http://x/go.png") + noAlt +
                    QStringLiteral("input-image-alt") + message,
                QStringLiteral("fail - none|fail (axe)|role-img <svg>|||role-img-alt") + message,
                QStringLiteral("fail 1:1 Hyperlinks 2|fail (axe)|area|http://x/map") + noAlt +
                    QStringLiteral("area-alt") + message,
                QStringLiteral("review 0:1 Images 2|to review (axe)|img|http://x/photo.jpg|"
                               "\"photo.jpg\"|image-redundant-alt") +
                    message,
                QStringLiteral("advice 0:1 Images 2|advice|img|http://x/photo.jpg|"
                               "\"photo.jpg\"||alt looks like a file name or placeholder"),
            }));
        // The summary's counts are keyed by the rows' categories and count as many rows.
        const SummaryParts parts = AltTriage::summaryParts(records, findings, axe);
        QCOMPARE(SummaryPart::joined(parts), AltTriage::summary(records, findings, axe));
        QCOMPARE(SummaryPart::joined(parts),
                 QStringLiteral("8 images: 6 fail (axe), 1 advice, 1 to review"));
        for (const SummaryPart &part : parts) {
            if (part.key.isEmpty())
                continue;
            const auto counted =
                std::count_if(rows.cbegin(), rows.cend(),
                              [&](const FindingRow &r) { return r.category == part.key; });
            QCOMPARE(part.text.split(QLatin1Char(' ')).value(0), QString::number(counted));
        }
        // No run: nothing fails, and only the advice leads anywhere.
        const AltTriage::AxeResult notRun{false, QStringLiteral("no page"), {}};
        const SummaryParts unchecked =
            AltTriage::summaryParts(records, AltTriage::triage(records, notRun), notRun);
        QCOMPARE(SummaryPart::joined(unchecked),
                 QStringLiteral("8 images: not checked (axe: no page), 1 advice"));
        QList<QByteArray> keys;
        for (const SummaryPart &part : unchecked)
            if (!part.key.isEmpty())
                keys.append(part.key);
        QCOMPARE(keys, QList<QByteArray>{"advice"});

        // A page of more failing images than a list keeps: the first are kept, all are counted.
        ElementRecords many;
        AltTriage::AxeResult manyAxe{true, QString(), {}};
        for (int i = 0; i < FindingRow::maxRows + 3; ++i) {
            ElementRecord r;
            r.kind = Kind::Image;
            r.index = i;
            r.value = "http://x/" + QByteArray::number(i) + ".png";
            many.append(r);
            manyAxe.nodes.append({i, "image-alt", Outcome::Violation, "critical", {}, {}, {}});
        }
        qsizetype total = 0;
        const QList<FindingRow> kept =
            AltFindings::rows(many, AltTriage::triage(many, manyAxe), lists, &total);
        QCOMPARE(kept.size(), FindingRow::maxRows);
        QCOMPARE(total, FindingRow::maxRows + 3);
        QCOMPARE(kept.constLast().cells.value(3),
                 QStringLiteral("http://x/%1.png").arg(FindingRow::maxRows - 1));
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

    // A served element whose attribute a script rewrote matches by its value as served: changed,
    // neither made nor removed. One a script made and then changed was never served.
    void changedByScript_data() {
        using K = ElementRecord::Kind;
        QTest::addColumn<Records>("final");
        QTest::addColumn<Records>("served");
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<Flags>("made");
        QTest::addColumn<Flags>("removed");
        QTest::addColumn<Flags>("changed");
        const Records served{elementRecord(K::Anchor, "http://x.org/kept"),
                             elementRecord(K::Anchor, "http://x.org/p1"),
                             elementRecord(K::Meta, "description=served")};
        QTest::newRow("a rewritten link, a rewritten META")
            << numbered({elementRecord(K::Anchor, "http://x.org/kept"),
                         elementRecord(K::Anchor, "http://x.org/p1?ref"),
                         elementRecord(K::Meta, "description=scripted")})
            << served
            << Changes{change(1, "href", "http://x.org/p1", "http://x.org/p1?ref"),
                       change(2, "content", "served", "scripted")}
            << Flags{false, false, false} << Flags{false, false, false} << Flags{false, true, true};
        QTest::newRow("without the watch: made and removed")
            << numbered({elementRecord(K::Anchor, "http://x.org/kept"),
                         elementRecord(K::Anchor, "http://x.org/p1?ref"),
                         elementRecord(K::Meta, "description=served")})
            << served << Changes{} << Flags{false, true, false} << Flags{false, true, false}
            << Flags{false, false, false};
        QTest::newRow("made, then changed; a served one removed")
            << numbered({elementRecord(K::Anchor, "http://x.org/kept"),
                         elementRecord(K::Anchor, "http://x.org/m2"),
                         elementRecord(K::Meta, "description=served")})
            << served << Changes{change(1, "href", "http://x.org/m1", "http://x.org/m2")}
            << Flags{false, true, false} << Flags{false, true, false} << Flags{false, false, false};
        QTest::newRow("only the alt changed")
            << numbered({elementRecord(K::Image, "http://x.org/i.png", "new")})
            << Records{elementRecord(K::Image, "http://x.org/i.png", "old")}
            << Changes{change(0, "alt", "old", "new")} << Flags{false} << Flags{false}
            << Flags{true};
    }
    void changedByScript() {
        QFETCH(Records, final);
        QFETCH(Records, served);
        QFETCH(Changes, changes);
        ScriptProvenance provenance;
        provenance.changed = changes;
        const PageMarks::RecordComparison c = PageMarks::compare(final, served, &provenance);
        QTEST(c.made, "made");
        QTEST(c.removed, "removed");
        QTEST(c.changed, "changed");
    }

    // Left-over records against the engine's record of the same load: made only with a stack of
    // the script that made it, removed only when the watch saw it go or it lies in <noscript>.
    void confirmedByTheEngine_data() {
        using K = ElementRecord::Kind;
        QTest::addColumn<Records>("final");
        QTest::addColumn<Records>("served");
        QTest::addColumn<QList<int>>("creators");
        QTest::addColumn<int>("askedThrough");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<bool>("removedSeen");
        QTest::addColumn<QList<int>>("noscript");
        QTest::addColumn<Flags>("made");
        QTest::addColumn<Flags>("removed");
        const Records kept{elementRecord(K::Anchor, "http://x.org/kept")};
        const Records servedTwo{elementRecord(K::Anchor, "http://x.org/kept"),
                                elementRecord(K::Anchor, "http://x.org/other")};
        const Records finalTwo = numbered({elementRecord(K::Anchor, "http://x.org/kept"),
                                           elementRecord(K::Anchor, "http://x.org/new")});
        QTest::newRow("the server sent another link: no marks")
            << finalTwo << servedTwo << QList<int>{} << 1 << true << false << QList<int>{}
            << Flags{false, false} << Flags{false, false};
        QTest::newRow("a script made it, took the served one out")
            << finalTwo << servedTwo << QList<int>{1} << 1 << true << true << QList<int>{}
            << Flags{false, true} << Flags{false, true};
        QTest::newRow("noscript content as served")
            << numbered(kept) << servedTwo << QList<int>{} << -1 << true << false << QList<int>{1}
            << Flags{false} << Flags{false, true};
        QTest::newRow("past the records asked about: as compared")
            << numbered({elementRecord(K::Anchor, "http://x.org/kept"),
                         elementRecord(K::Anchor, "http://x.org/m1"),
                         elementRecord(K::Anchor, "http://x.org/m2")})
            << kept << QList<int>{} << 1 << true << false << QList<int>{}
            << Flags{false, false, true} << Flags{false};
        QTest::newRow("no watch: as compared")
            << finalTwo << servedTwo << QList<int>{} << 1 << false << false << QList<int>{}
            << Flags{false, true} << Flags{false, true};
    }
    void confirmedByTheEngine() {
        QFETCH(Records, final);
        QFETCH(Records, served);
        QFETCH(QList<int>, creators);
        QFETCH(bool, removedSeen);
        PageSnapshot servedRead;
        servedRead.records = served;
        QFETCH(QList<int>, noscript);
        servedRead.noscriptRecords = noscript;
        ScriptProvenance p;
        QFETCH(bool, watched);
        p.watched = watched;
        QFETCH(int, askedThrough);
        p.askedThrough = askedThrough;
        for (const int r : creators)
            p.made.append({r, source(QStringLiteral("http://x.org/app.js"), 1, 1, QString())});
        if (removedSeen)
            p.removed.append({ElementRecord::Kind::Anchor, "http://x.org/other", ScriptSource()});
        PageMarks::RecordComparison c = PageMarks::compare(final, served, &p);
        PageMarks::confirm(c, p, servedRead);
        QTEST(c.made, "made");
        QTEST(c.removed, "removed");
    }

    // What a line's tooltip says of the scripts behind it, and the same grouped per script.
    void scriptsBehindLines() {
        using K = ElementRecord::Kind;
        const Records final = numbered({elementRecord(K::Anchor, "http://x.org/kept"),
                                        elementRecord(K::Anchor, "http://x.org/made"),
                                        elementRecord(K::Anchor, "http://x.org/p1?ref"),
                                        elementRecord(K::Anchor, "http://x.org/written"),
                                        elementRecord(K::Anchor, "http://x.org/made")});
        const Records served{elementRecord(K::Anchor, "http://x.org/kept"),
                             elementRecord(K::Anchor, "http://x.org/p1"),
                             elementRecord(K::Anchor, "http://x.org/gone")};
        ScriptProvenance p;
        const QString app = QStringLiteral("http://x.org/js/app.js");
        const QString page = QStringLiteral("http://x.org/");
        p.made = {{1, source(app, 2, 20, QStringLiteral("addLinks"))},
                  {3, source(page, 11, 18, QString())},
                  {4, source(app, 9, 5, QString())}};
        AttributeChange rewrite = change(2, "href", "http://x.org/p1", "http://x.org/p1?ref", app);
        rewrite.times = 3;
        p.changed = {rewrite};
        p.removed = {{K::Anchor, "http://x.org/gone", source(app, 0, 0, QString())}};
        const PageMarks::RecordComparison c = PageMarks::compare(final, served, &p);
        const QStringList tips =
            PageMarks::lineTips(PageMarks::markedList("hyperlinks"),
                                {"http://x.org/kept", "http://x.org/made", "http://x.org/p1?ref",
                                 "http://x.org/written"},
                                final, c, p);
        QCOMPARE(tips,
                 (QStringList{QString(),
                              QStringLiteral("made by script: app.js line 2, in addLinks(); "
                                             "app.js line 9"),
                              QStringLiteral("changed by script: href \"http://x.org/p1\" -> "
                                             "\"http://x.org/p1?ref\" (set 3 times) (by app.js)"),
                              QStringLiteral("made by script: http://x.org/ line 11")}));
        const QList<ScriptProvenance::ScriptEffects> groups =
            ScriptProvenance::byScript(p, c.made, served, c.removed);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).script.url, app);
        QCOMPARE(groups.at(0).made, (QList<int>{1, 4}));
        QCOMPARE(groups.at(0).changed, (QList<int>{2}));
        QCOMPARE(groups.at(0).removed, (QList<int>{2}));
        QCOMPARE(groups.at(1).script.url, page);
        QCOMPARE(groups.at(1).made, (QList<int>{3}));
    }

    // The engine's stack: the innermost frame, one-based; an async stack's parent when its own
    // frames are empty.
    void stackTraces() {
        const QJsonObject trace =
            QJsonDocument::fromJson("{\"callFrames\": [], \"parent\": {\"callFrames\": ["
                                    "{\"functionName\": \"addLinks\", \"url\": "
                                    "\"http://x.org/app.js\", \"lineNumber\": 1, "
                                    "\"columnNumber\": 19}, {\"functionName\": \"\", "
                                    "\"url\": \"http://x.org/app.js\", \"lineNumber\": 5, "
                                    "\"columnNumber\": 0}]}}")
                .object();
        QCOMPARE(ScriptSource::fromStackTrace(trace),
                 source(QStringLiteral("http://x.org/app.js"), 2, 20, QStringLiteral("addLinks")));
        QVERIFY(!ScriptSource::fromStackTrace(QJsonObject()).isKnown());
    }

    // The watch's part of a snapshot: changes by record, removed elements, the records in
    // <noscript>; a change of a record the snapshot does not have is no snapshot.
    void watchInSnapshot() {
        const QByteArray head(
            "{\"a\":[],\"img\":[],\"meta\":[],\"link\":[],\"el\":["
            "\"a\",\"http://x.org/n\",\"n\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"\",\"\",\"\",\"\"],");
        const auto snapshot = PageSnapshot::fromJson(
            head + "\"chg\":[\"0\",\"href\",\"http://x.org/o\",\"http://x.org/n\",\"\",\"2\","
                   "\"http://x.org/app.js\"],\"rm\":[\"meta\",\"\",\"robots\",\"\",\"\","
                   "\"noindex\",\"\"],\"watchCut\":[\"1\"],\"nos\":[\"0\"]}");
        QVERIFY(snapshot);
        const ScriptProvenance &p = snapshot->provenance;
        QCOMPARE(p.changed.size(), 1);
        QCOMPARE(p.changed.at(0).oldValue, QByteArray("http://x.org/o"));
        QCOMPARE(p.changed.at(0).times, 2);
        QCOMPARE(p.changed.at(0).script.url, QStringLiteral("http://x.org/app.js"));
        QCOMPARE(p.removed.size(), 1);
        QCOMPARE(p.removed.at(0).value, QByteArray("<META name=\"robots\" content=\"noindex\">"));
        QVERIFY(!p.removed.at(0).script.isKnown());
        QCOMPARE(p.bounds.size(), 1);
        QVERIFY(p.watched);
        QCOMPARE(snapshot->noscriptRecords, QList<int>{0});
        QVERIFY(!PageSnapshot::fromJson(head +
                                        "\"chg\":[\"1\",\"href\",\"o\",\"n\",\"\",\"1\",\"\"]}"));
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
