#include "browser/pagelists.h"
#include "browser/pagescripts.h"
#include "browser/pagesnapshot.h"
#include "browser/scriptresultreader.h"
#include "browser/webbrowser.h"
#include "engine/devtoolssession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtTest>

namespace {

QString fixture(const char *name) {
    return QUrl::fromLocalFile(QStringLiteral(VANTOREL_TEST_DATA "/browser/") + QLatin1String(name))
        .toString();
}

// A record as "kind field=value ..." with the empty fields left out and the fixture's folder
// removed from addresses, so a row reads like the element it comes from. The size is the
// engine's layout of a picture that does not load, left out.
QByteArray shown(const ElementRecord &r, const QByteArray &folder) {
    QByteArray out = QByteArray::number(r.index) + ' ' + ElementRecord::kindName(r.kind);
    const auto field = [&out](const char *name, QByteArray value) {
        if (!value.isEmpty())
            out += ' ' + QByteArray(name) + '=' + value;
    };
    field("value", QByteArray(r.value).replace(folder, ""));
    field("written", r.written);
    field("text", r.text);
    QByteArray flags;
    for (const auto &[on, letter] :
         {QPair<bool, char>{r.hasAlt, 'a'}, {r.hidden, 'h'}, {r.inLink, 'l'}, {r.onlyInLink, 'o'}})
        if (on)
            flags += letter;
    field("flags", flags);
    field("role", r.role);
    field("label", r.ariaLabel);
    field("labelledby", r.labelledBy);
    field("title", r.title);
    field("linktext", r.linkText);
    field("rel", r.rel);
    field("equiv", r.httpEquiv);
    field("property", r.property);
    field("content", r.content);
    return out;
}

} // namespace

class ElementRecordsTest final : public QObject {
    Q_OBJECT
private:
    // Loads a fixture in an engine page and reads it as the browser does.
    std::optional<PageSnapshot> read(const char *name, PageSnapshot::Look look) {
        WebBrowser browser(nullptr);
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        browser.Navigate(fixture(name));
        if (!complete.wait(30000))
            return std::nullopt;
        std::optional<PageSnapshot> snapshot;
        bool done = false;
        QObject context;
        browser.page()->runJavaScript(
            PageSnapshot::script(look), &context, [&](const QJsonValue &result) {
                done = true;
                snapshot = PageSnapshot::fromJson(result.toString().toUtf8());
            });
        if (!QTest::qWaitFor([&done] { return done; }, 30000))
            return std::nullopt;
        return snapshot;
    }

private Q_SLOTS:
    // One row per element of the fixture, in document order; elements that are none of the
    // kinds (a submit button, an SVG link) have no record.
    void records_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("record");
        const QList<QByteArray> rows{
            "0 meta value=<META name=\"robots\" content=\"noindex\"> rel=robots content=noindex",
            "1 meta value=<META name=\"\" property=\"og:title\" content=\"Records\"> "
            "property=og:title content=Records",
            "2 link value=/style.css written=style.css rel=stylesheet",
            "3 a value=/page.html?keep=1 written=page.html?keep=1 text=Page one",
            "4 a value=/page.html written=page.html",
            "5 img value=/logo.png written=logo.png text=Logo flags=alo",
            "6 area value=/area.html written=area.html text=Area flags=a",
            "7 img value=/hidden.png written=hidden.png flags=h",
            "8 img value=/named.png written=named.png labelledby=First second part title=T",
            "9 input-image value=/go.png written=go.png label=Go",
            "10 role-img written=div role=IMG presentation label=Chart",
            "11 role-img written=g role=img",
            "12 a value=/logo.png written=logo.png text=See the picture",
            "13 img value=/logo.png written=logo.png text=logo flags=al linktext=See the picture",
            "14 a text=no address",
        };
        for (int i = 0; i < rows.size(); ++i)
            QTest::addRow("%d", i) << i << rows.at(i);
    }
    void records() {
        QFETCH(int, index);
        QFETCH(QByteArray, record);
        static std::optional<PageSnapshot> snapshot;
        if (!snapshot)
            snapshot = read("elements.html", PageSnapshot::Look::ElementsOnly);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->records.size(), 15);
        QCOMPARE(snapshot->scripts, PageSnapshot::Scripts::Unknown);
        const QByteArray folder =
            QUrl::fromLocalFile(QStringLiteral(VANTOREL_TEST_DATA "/browser")).toString().toUtf8();
        const ElementRecord &r = snapshot->records.at(index);
        QCOMPARE(shown(r, folder), record);
        if (r.kind == ElementRecord::Kind::Image)
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+x\\d+$"))
                         .match(QString::fromUtf8(r.size))
                         .hasMatch(),
                     r.size.constData());
    }

    // The lists keep their own rules beside the records: the same document gives the same lines.
    void listsUnchanged() {
        const auto snapshot = read("elements.html", PageSnapshot::Look::ElementsOnly);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->anchorHrefs.size(), 4);
        QCOMPARE(snapshot->images.size(), 4);
        QCOMPARE(snapshot->metas.size(), 2);
    }

    // Signs that the page ran a script of its own, as the scripts-off read looks for them.
    void scriptSigns_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("signs");
        QTest::newRow("no script") << QByteArray("elements.html") << false;
        QTest::newRow("script element") << QByteArray("scripted.html") << true;
        QTest::newRow("event-handler attribute") << QByteArray("handler.html") << true;
        QTest::newRow("javascript: address") << QByteArray("jsaddress.html") << true;
    }
    void scriptSigns() {
        QFETCH(QByteArray, page);
        QFETCH(bool, signs);
        const auto snapshot = read(page.constData(), PageSnapshot::Look::ScriptSigns);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->scripts,
                 signs ? PageSnapshot::Scripts::Some : PageSnapshot::Scripts::None);
    }

    // Free texts are cut at the bound, never inside a surrogate pair; the count read is bounded
    // and says so.
    void bounds() {
        const auto page = read("longtext.html", PageSnapshot::Look::ElementsOnly);
        QVERIFY(page);
        QCOMPARE(page->records.size(), 2);
        QCOMPARE(page->records.at(0).text, QByteArray(2047, 'x'));
        QCOMPARE(page->records.at(1).title, QByteArray(PageSnapshot::maxRecordText, 'z'));
        QVERIFY(!page->recordsCut);
        QByteArray json = "{\"a\":[],\"img\":[],\"meta\":[],\"link\":[],\"el\":[";
        for (int i = 0; i < 15; ++i)
            json += i == 0 ? "\"a\"" : ",\"\"";
        json += "],\"elCut\":[\"1\"]}";
        const auto s = PageSnapshot::fromJson(json);
        QVERIFY(s);
        QCOMPARE(s->records.size(), 1);
        QVERIFY(s->recordsCut);
        // The report says the bound in words beside the watch's.
        QCOMPARE(s->provenance.bounds.size(), 1);
        QVERIFY2(s->provenance.bounds.first().contains(QString::number(PageSnapshot::maxRecords)),
                 qPrintable(s->provenance.bounds.first()));
        QVERIFY(page->provenance.bounds.isEmpty());
        QVERIFY(!PageSnapshot::fromJson(
            "{\"a\":[],\"img\":[],\"meta\":[],\"link\":[],\"el\":[\"a\"]}"));
        QVERIFY(!PageSnapshot::fromJson(QByteArray(json).replace("[\"a\"", "[\"b\"")));
    }

    // Pages whose scripts use what today's browsers have (built-ins, syntax, selectors, a
    // declarative shadow root), with no feature test: their scripts' links and pictures are in
    // the lists, and the lists and body are the engine's own document as its main world reads it.
    void todaysPages_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QList<QByteArray>>("made");
        QTest::newRow("built-ins")
            << QStringLiteral("modern-builtins.html")
            << QList<QByteArray>{"sorted-1-3.html",   "union-a-b.html",   "bytes-2.html",
                                 "escaped-true.html", "parsed-true.html", "resolved.png"};
        QTest::newRow("selectors, shadow root, iterators")
            << QStringLiteral("modern-selectors.html")
            << QList<QByteArray>{"has-1.html", "shadow.html", "visible-true.html", "iter-ABC.html",
                                 "vflag-true.html"};
    }
    void todaysPages() {
        QFETCH(QString, page);
        QFETCH(QList<QByteArray>, made);
        WebBrowser browser(nullptr);
        QSignalSpy complete(&browser, &WebBrowser::DocumentComplete);
        browser.Navigate(fixture(page.toLatin1().constData()));
        QVERIFY(complete.wait(30000));
        std::optional<PageSnapshot> snapshot;
        bool read = false;
        browser.readSnapshot(this, [&](const std::optional<PageSnapshot> &s) {
            snapshot = s;
            read = true;
        });
        std::optional<QByteArray> body;
        bool bodyRead = false;
        ScriptResultReader::read(browser.page(), PageScripts::bodyMarkup(), this,
                                 [&](std::optional<QByteArray> b) {
                                     body = std::move(b);
                                     bodyRead = true;
                                 });
        // The page's own world, as the engine's inspector reads it.
        QJsonObject own;
        browser.page()->session()->send(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"),
              QStringLiteral("({links: Array.from(document.links, (a) => a.href), "
                             "images: Array.from(document.images, (i) => i.src), "
                             "body: document.body.outerHTML})")},
             {QStringLiteral("returnByValue"), true}},
            this, [&own](const DevToolsReply &reply) {
                own = reply.result.value(QLatin1String("result"))
                          .toObject()
                          .value(QLatin1String("value"))
                          .toObject();
            });
        QTRY_VERIFY_WITH_TIMEOUT(read && bodyRead && !own.isEmpty(), 30000);
        QVERIFY(snapshot);
        const PageLists lists = PageLists::build(*snapshot);
        QList<QByteArray> links;
        for (const QJsonValue &v : own.value(QLatin1String("links")).toArray())
            links.append(v.toString().toUtf8());
        QList<QByteArray> images;
        for (const QJsonValue &v : own.value(QLatin1String("images")).toArray())
            images.append(v.toString().toUtf8());
        QCOMPARE(lists.hyperlinks, links);
        QCOMPARE(lists.images, images);
        QCOMPARE(body,
                 std::optional<QByteArray>(own.value(QLatin1String("body")).toString().toUtf8()));
        const QList<QByteArray> shown = lists.hyperlinks + lists.images;
        for (const QByteArray &name : made)
            QVERIFY2(
                std::any_of(shown.cbegin(), shown.cend(),
                            [&name](const QByteArray &line) { return line.endsWith("/" + name); }),
                name.constData());
    }
};

QTEST_MAIN(ElementRecordsTest)
#include "tst_elementrecords.moc"
