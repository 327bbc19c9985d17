#include "common/filebytes.h"
#include "common/linkserver.h"
#include "loopbackserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString dataFolder() {
    return QStringLiteral(VANTOREL_TEST_DATA "/browser");
}

// One report list as "value: mark, mark" lines (the page's folder left out of each value), then
// "removed: value" lines.
QList<QByteArray> reportList(const QJsonObject &report, const QString &name, const QString &base) {
    const QJsonObject list = report.value(QStringLiteral("lists"))[name].toObject();
    QList<QByteArray> out;
    for (const QJsonValue &line : list.value(QStringLiteral("lines")).toArray()) {
        QStringList marks;
        for (const QJsonValue &mark : line[QStringLiteral("marks")].toArray())
            marks.append(mark.toString());
        out.append((line[QStringLiteral("value")].toString().remove(base) + QStringLiteral(": ") +
                    marks.join(QStringLiteral(", ")).remove(base))
                       .toUtf8());
    }
    for (const QJsonValue &value : list.value(QStringLiteral("removedByScript")).toArray())
        out.append("removed: " + value.toString().remove(base).toUtf8());
    return out;
}

// What the analyses wrote, one line per fact, the page's folder left out of values:
//   "tsv: list address status elements text"  per line of link-check.tsv
//   "line: list value: mark, mark"             per line of the lists in report.json
//   "removed: list value"                      per value removed by script under a list
//   "el: kind value: marks; alt state (rule or reason); advice"  per element record
//   "script: kind value: url line:column function"  per element record a named script made
//   "removed-el: kind value: url"             per removed record whose script is named
//   "note: ...", "summary: ...", "bound: ..." the script marks' note, the alt-text summary and
//                                             the bounds the watch of the scripts reached
QList<QByteArray> analysisLines(const QByteArray &tsv, const QJsonObject &report,
                                const QByteArray &base) {
    QList<QByteArray> out;
    const QList<QByteArray> rows = tsv.split('\n');
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> f = rows.at(i).split('\t');
        if (f.size() < 8)
            continue;
        out.append("tsv: " + f.at(0) + ' ' + QByteArray(f.at(1)).replace(base, "") + ' ' + f.at(2) +
                   ' ' + f.at(6) + ' ' + f.at(7));
    }
    const QString b = QString::fromUtf8(base);
    const QJsonObject lists = report.value(QStringLiteral("lists")).toObject();
    for (auto list = lists.begin(); list != lists.end(); ++list) {
        for (const QJsonValue &line : list->toObject().value(QStringLiteral("lines")).toArray()) {
            QStringList marks;
            for (const QJsonValue &mark : line[QStringLiteral("marks")].toArray())
                marks.append(mark.toString());
            out.append(QStringLiteral("line: %1 %2: %3")
                           .arg(list.key(), line[QStringLiteral("value")].toString().remove(b),
                                marks.join(QStringLiteral(", ")).remove(b))
                           .toUtf8());
        }
        for (const QJsonValue &v :
             list->toObject().value(QStringLiteral("removedByScript")).toArray())
            out.append(
                QStringLiteral("removed: %1 %2").arg(list.key(), v.toString().remove(b)).toUtf8());
    }
    const QJsonObject elements = report.value(QStringLiteral("elements")).toObject();
    for (auto kind = elements.begin(); kind != elements.end(); ++kind) {
        for (const QJsonValue &e : kind->toArray()) {
            QStringList parts;
            QStringList marks;
            for (const QJsonValue &mark : e[QStringLiteral("marks")].toArray())
                marks.append(mark.toString());
            parts.append(marks.join(QStringLiteral(", ")));
            const QJsonObject alt = e[QStringLiteral("alt-text")].toObject();
            if (!alt.isEmpty()) {
                const QString why = alt.contains(QStringLiteral("rule"))
                                        ? alt.value(QStringLiteral("rule")).toString()
                                        : alt.value(QStringLiteral("reason")).toString();
                parts.append(
                    alt.value(QStringLiteral("state")).toString() +
                    (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
                if (alt.contains(QStringLiteral("advice")))
                    parts.append(QStringLiteral("advice"));
            }
            const QString value = e[QStringLiteral("value")].isString()
                                      ? e[QStringLiteral("value")].toString().remove(b)
                                      : e[QStringLiteral("tag")].toString();
            out.append(QStringLiteral("el: %1 %2: %3")
                           .arg(kind.key(), value, parts.join(QStringLiteral("; ")).remove(b))
                           .toUtf8());
            const QJsonObject script = e[QStringLiteral("script")].toObject();
            if (!script.isEmpty())
                out.append(QStringLiteral("script: %1 %2: %3 %4:%5 %6")
                               .arg(kind.key(), value,
                                    script.value(QStringLiteral("url")).toString().remove(b))
                               .arg(script.value(QStringLiteral("line")).toInt())
                               .arg(script.value(QStringLiteral("column")).toInt())
                               .arg(script.value(QStringLiteral("function")).toString())
                               .trimmed()
                               .toUtf8());
        }
    }
    const QJsonObject removed = report.value(QStringLiteral("removedByScript")).toObject();
    for (auto kind = removed.begin(); kind != removed.end(); ++kind) {
        for (const QJsonValue &e : kind->toArray()) {
            const QJsonObject script = e[QStringLiteral("script")].toObject();
            if (!script.isEmpty())
                out.append(QStringLiteral("removed-el: %1 %2: %3")
                               .arg(kind.key(), e[QStringLiteral("value")].toString().remove(b),
                                    script.value(QStringLiteral("url")).toString().remove(b))
                               .toUtf8());
        }
    }
    for (const QJsonValue &bound : report.value(QStringLiteral("provenanceBounds")).toArray())
        out.append("bound: " + bound.toString().toUtf8());
    if (report.contains(QStringLiteral("scriptMarks")))
        out.append("note: " + report.value(QStringLiteral("scriptMarks")).toString().toUtf8());
    out.append(
        "summary: " +
        report.value(QStringLiteral("altText"))[QStringLiteral("summary")].toString().toUtf8());
    return out;
}

// Validates a report against docs/report.schema.json with the jsonschema package (Draft 2020-12,
// the schema itself checked first); the validator's complaint, empty when it holds.
QByteArray schemaErrors(const QByteArray &report) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size())
        return "cannot write the report";
    file.close();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys, jsonschema\n"
                                 "schema = json.load(open(sys.argv[1]))\n"
                                 "jsonschema.Draft202012Validator.check_schema(schema)\n"
                                 "jsonschema.Draft202012Validator(schema).validate("
                                 "json.load(open(sys.argv[2])))\n"),
                  QStringLiteral(VANTOREL_REPORT_SCHEMA), path});
    if (!python.waitForFinished(60000))
        return "the validator did not end";
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return python.readAllStandardError().right(2000) + " ";
    return QByteArray();
}

} // namespace

using Lines = QList<QByteArray>;

class PageCliTest final : public QObject {
    Q_OBJECT
private:
    // Runs the page command; the exit status, or -1 when it did not end normally within a minute.
    int run(const QStringList &args, QByteArray *errors = nullptr) {
        QProcess process;
        process.setProgram(QStringLiteral(VANTOREL_CLI_PAGE));
        process.setArguments(args);
        process.start();
        const bool ended = process.waitForFinished(60000);
        if (errors)
            *errors = process.readAllStandardError();
        if (!ended)
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private Q_SLOTS:
    void writesListsAndBody() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString page = dataFolder() + QStringLiteral("/lists.html");
        QCOMPARE(run({QStringLiteral("page"), QUrl::fromLocalFile(page).toString(),
                      QStringLiteral("--out"), out}),
                 0);
        const QByteArray folder = QUrl::fromLocalFile(dataFolder()).toString().toUtf8();
        const QList<QPair<const char *, QByteArray>> expected = {
            {"hyperlinks.txt", "http://example.org/page.htm\r\n\r\nmailto:someone@example.org\r\n"
                               "http://example.org/form?to=MailTo:x@example.org\r\n"
                               "mailto:BOSS@EXAMPLE.ORG\r\n"},
            {"email-links.txt", "mailto:someone@example.org\r\nmailto:someone@example.org\r\n"
                                "http://example.org/form?to=MailTo:x@example.org\r\n"
                                "mailto:BOSS@EXAMPLE.ORG\r\n"},
            {"images.txt", "http://example.org/a.png\r\nhttp://example.org/b.png\r\n"
                           "http://example.org/c.png\r\n"},
            {"image-alts.txt", "first alt\r\n\r\ncaf\xC3\xA9 & more\r\n"},
            {"meta.txt", "<META name=\"\" content=\"text/html; charset=utf-8\">\r\n"
                         "<META name=\"description\" content=\"A \"quoted\" page\">\r\n"},
            {"linked-files.txt", folder + "/style.css\r\n" + folder + "/icons/site.ico\r\n"},
        };
        for (const auto &file : expected)
            QCOMPARE(readFile(out + QLatin1Char('/') + QLatin1String(file.first)), file.second);
        const QByteArray body = readFile(out + QStringLiteral("/body.html"));
        QVERIFY(body.startsWith("<body>\n<a href=\"http://example.org/page.htm\">page</a>"));
        QVERIFY(body.endsWith("</body>"));
    }

    // The two loads run at once; a page that moves on to an address of its own ends each load
    // elsewhere, and the body must still come from the document the lists come from.
    void bodyFromTheBrowsersDocument() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString page = dataFolder() + QStringLiteral("/moves.html");
        QCOMPARE(run({QStringLiteral("page"), QUrl::fromLocalFile(page).toString(),
                      QStringLiteral("--out"), out}),
                 0);
        const QByteArray link = readFile(out + QStringLiteral("/hyperlinks.txt"));
        const qsizetype query = link.indexOf('?');
        QVERIFY2(query > 0 && link.endsWith("\r\n"), link.constData());
        const QByteArray search = link.mid(query, link.size() - query - 2);
        QVERIFY(search.size() > 2);
        QVERIFY2(readFile(out + QStringLiteral("/body.html")).contains(">" + search + "</a>"),
                 search.constData());
    }

    // The editing page lies in the browser's rectangle: its scripts see the same window size.
    void editingPageSeesTheBrowsersWindow() {
        QTemporaryDir dir;
        const QString page = dataFolder() + QStringLiteral("/viewport.html");
        QCOMPARE(run({QStringLiteral("page"), QUrl::fromLocalFile(page).toString(),
                      QStringLiteral("--out"), dir.path()}),
                 0);
        const QByteArray link = readFile(dir.filePath(QStringLiteral("hyperlinks.txt")));
        const QByteArray size = link.mid(link.lastIndexOf('/') + 1).trimmed();
        QCOMPARE(size, QByteArray("size-1024x768"));
        QVERIFY2(readFile(dir.filePath(QStringLiteral("body.html"))).contains('"' + size + '"'),
                 size.constData());
    }

    // The report of the lists' links; a page with broken links still exits with 0.
    void checksLinks() {
        LinkServer server;
        // A password in a link stays in the list file and shows masked in the reports.
        const QByteArray withPassword =
            "http://alice:secret0@127.0.0.1:" + QByteArray::number(server.port()) + "/moved";
        server.setPage("<html><head><link rel=\"stylesheet\" href=\"/broken\"></head><body>"
                       "<a href=\"/ok\">a</a> <a href=\"/missing\">b</a> "
                       "<a href=\"mailto:x@example.org\">c</a> <a href=\"" +
                       withPassword + "\">d</a> <img src=\"/moved\"></body></html>");
        QTemporaryDir dir;
        // The server answers from this process's event loop, which must run meanwhile.
        QProcess process;
        QSignalSpy ended(&process, &QProcess::finished);
        process.start(QStringLiteral(VANTOREL_CLI_PAGE),
                      {QStringLiteral("page"), QString::fromUtf8(server.url("/page")),
                       QStringLiteral("--out"), dir.path(), QStringLiteral("--check-links"),
                       QStringLiteral("--link-timeout"), QStringLiteral("7.5")});
        QVERIFY(ended.wait(120000));
        QCOMPARE(process.exitCode(), 0);
        QList<QByteArray> rows =
            readFile(dir.filePath(QStringLiteral("link-check.tsv"))).split('\n');
        const QByteArray u = server.url("");
        QCOMPARE(rows.takeLast(), QByteArray());
        for (QByteArray &row : rows) {
            QList<QByteArray> fields = row.split('\t');
            QCOMPARE(fields.size(), 11);
            if (row.startsWith("list\t"))
                continue;
            QCOMPARE(fields.takeLast(), QByteArray("7500"));
            // The time varies; the check's start is one moment in ISO 8601 with its offset.
            fields.removeAt(5);
            QVERIFY2(
                QDateTime::fromString(QString::fromUtf8(fields.takeLast()), Qt::ISODate).isValid(),
                row.constData());
            QCOMPARE(fields.takeLast(), u + "/page");
            row = fields.join('\t');
        }
        QCOMPARE(
            rows,
            (QList<QByteArray>{
                "list\taddress\tstatus code\tfinal address\treason\ttime ms\telements\ttext\t"
                "page\tchecked\ttime limit ms",
                "hyperlinks\t" + u + "/missing\t404\t" + u +
                    "/missing\tclient error (404 Not Found)\ta 1\tb",
                "linked-files\t" + u + "/broken\t500\t" + u +
                    "/broken\tserver error (500 Internal Server Error)\tlink 1\tstylesheet",
                "hyperlinks\t" + u + "/ok\t200\t" + u + "/ok\tOK (200 OK)\ta 1\ta",
                "hyperlinks\tmailto:x@example.org\t\t\tnot checked (not an http or https "
                "address)\ta 1\tc",
                "hyperlinks\thttp://alice:****@127.0.0.1:" + QByteArray::number(server.port()) +
                    "/moved\t200\t" + u + "/ok\tOK (200 OK)\ta 1\td",
                "images\t" + u + "/moved\t200\t" + u + "/ok\tOK (200 OK)\timg 1\t"}));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("hyperlinks.txt"))),
                 u + "/ok\r\n" + u + "/missing\r\nmailto:x@example.org\r\n" + withPassword +
                     "\r\n");
        QVERIFY(!readFile(dir.filePath(QStringLiteral("report.json"))).contains("secret0"));
        const QByteArray invalid =
            schemaErrors(readFile(dir.filePath(QStringLiteral("report.json"))));
        QVERIFY2(invalid.isEmpty(), invalid.constData());
        // The report carries each line's verdict beside its other marks.
        const QJsonObject report =
            QJsonDocument::fromJson(readFile(dir.filePath(QStringLiteral("report.json")))).object();
        QCOMPARE(report.value(QStringLiteral("linkTimeLimitMs")).toInt(), 7500);
        QStringList verdicts;
        for (const char *list : {"hyperlinks", "images", "linked-files"}) {
            for (const QJsonValue &line :
                 report.value(QStringLiteral("lists"))[QLatin1String(list)][QStringLiteral("lines")]
                     .toArray())
                verdicts.append(
                    line[QStringLiteral("value")].toString().remove(QString::fromUtf8(u)) +
                    QStringLiteral(": ") + line[QStringLiteral("link")].toString());
        }
        QCOMPARE(verdicts,
                 (QStringList{
                     QStringLiteral("/ok: OK"), QStringLiteral("/missing: client error"),
                     QStringLiteral("mailto:x@example.org: not checked"),
                     QStringLiteral("http://alice:****@127.0.0.1:%1/moved: OK").arg(server.port()),
                     QStringLiteral("/moved: OK"), QStringLiteral("/broken: server error")}));
    }

    // The report beside the lists: each line of the three lists marked from the same document
    // read with scripts off, and the images' alternative texts.
    void reportMarks_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<Lines>("hyperlinks");
        QTest::addColumn<Lines>("images");
        QTest::addColumn<Lines>("linkedFiles");
        QTest::addColumn<QString>("altSummary");
        const QByteArray made(": made by script");
        // <noscript> holds elements only where scripts are off, so its values read as removed.
        QTest::newRow("added, changed, removed; noscript; alt cases")
            << QStringLiteral("scripted.html")
            << Lines{"kept.html: ",
                     "changed-after.html: changed by script: href \"changed-before.html\" -> "
                     "\"changed-after.html\" (by scripted.html)",
                     "added.html" + made, "removed: removed.html", "removed: noscript.html"}
            << Lines{"kept.png: ",
                     "no-alt.png: image-alt (critical): Element does not have an alt attribute",
                     "decorative.png: ",
                     "named.png: alt looks like a file name or placeholder",
                     "word.png: alt looks like a file name or placeholder",
                     "added.png: made by script, image-alt (critical): Element does not have an "
                     "alt attribute",
                     "removed: noscript.png",
                     "removed: removed.png"}
            << Lines{"served.css: ", "added.css" + made, "removed: removed.ico"}
            << QStringLiteral("6 images: 2 fail (axe), 2 advice");
        // The marks compare the document the lists come from: the one the script moved on to.
        QTest::newRow("redirects itself with a script")
            << QStringLiteral("selfredirect.html")
            << Lines{"target.html: ", "target-added.html" + made}
            << Lines{"photo.jpg: alt looks like a file name or placeholder"} << Lines{}
            << QStringLiteral("1 image: 0 fail (axe), 1 advice");
    }
    void reportMarks() {
        QFETCH(QString, page);
        QFETCH(Lines, hyperlinks);
        QFETCH(Lines, images);
        QFETCH(Lines, linkedFiles);
        QFETCH(QString, altSummary);
        LoopbackServer server(dataFolder());
        QTemporaryDir dir;
        // The server answers from this process's event loop, which must run meanwhile.
        QProcess process;
        QSignalSpy ended(&process, &QProcess::finished);
        process.start(QStringLiteral(VANTOREL_CLI_PAGE), {QStringLiteral("page"), server.url(page),
                                                          QStringLiteral("--out"), dir.path()});
        QVERIFY(ended.wait(120000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QJsonParseError error;
        const QJsonObject report =
            QJsonDocument::fromJson(readFile(dir.filePath(QStringLiteral("report.json"))), &error)
                .object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(report.value(QStringLiteral("scriptsOff")).toString(), QStringLiteral("read"));
        const QString base = server.url(QString());
        QCOMPARE(reportList(report, QStringLiteral("hyperlinks"), base), hyperlinks);
        QCOMPARE(reportList(report, QStringLiteral("images"), base), images);
        QCOMPARE(reportList(report, QStringLiteral("linked-files"), base), linkedFiles);
        QCOMPARE(report.value(QStringLiteral("altText"))[QStringLiteral("summary")].toString(),
                 altSummary);
    }

    // script-changes.diff: the body as served against the body after scripts, the changed lines
    // only (the written-out <noscript> contents, different by nature, left out).
    void scriptChanges_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<Lines>("changed");
        QTest::newRow("a script adds one paragraph")
            << QStringLiteral("addsparagraph.html") << Lines{"+<p>Added by the script.</p>"};
        QTest::newRow("no script") << QStringLiteral("lists.html") << Lines{};
    }
    void scriptChanges() {
        QFETCH(QString, page);
        QFETCH(Lines, changed);
        QTemporaryDir dir;
        QCOMPARE(run({QStringLiteral("page"),
                      QUrl::fromLocalFile(dataFolder() + QLatin1Char('/') + page).toString(),
                      QStringLiteral("--out"), dir.path()}),
                 0);
        const QByteArray diff = readFile(dir.filePath(QStringLiteral("script-changes.diff")));
        Lines lines;
        for (const QByteArray &line : diff.split('\n')) {
            if ((line.startsWith('+') || line.startsWith('-')) && !line.startsWith("+++ ") &&
                !line.startsWith("--- "))
                lines.append(line);
        }
        QCOMPARE(lines, changed);
        QCOMPARE(diff.isEmpty(), changed.isEmpty());
    }

    // Faults of analyses that read the display lists, one small page each: every line expected
    // must be among what the analyses wrote (see analysisLines), no line refused may be. Each page
    // is loaded once; its rows share the result.
    void analyses_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<Lines>("expected");
        QTest::addColumn<Lines>("refused");
        const auto row = [](const char *name, const char *page, const Lines &expected,
                            const Lines &refused = {}) {
            QTest::newRow(name) << QString::fromLatin1(page) << expected << refused;
        };
        row("an address the duplicate rule drops is checked", "gone.html",
            {"tsv: hyperlinks /gone-away.html?keep=1 404 a 1 kept",
             "tsv: hyperlinks /gone-away.html 404 a 2 gone"});
        row("a link put before an untouched one", "prepended.html",
            {"line: hyperlinks /ok/target.html?from=script: made by script",
             "el: a /ok/target.html?from=script: made by script", "el: a /ok/target.html: "},
            {"removed: hyperlinks /ok/target.html"});
        row("a script changes an href: changed, not removed and made", "scripted.html",
            {"line: hyperlinks /changed-after.html: changed by script: href "
             "\"/changed-before.html\" -> \"/changed-after.html\" (by scripted.html)"},
            {"removed: hyperlinks /changed-before.html",
             "line: hyperlinks /changed-after.html: made by script"});
        row("made by a named script: its line, column and function", "provenance.html",
            {"line: hyperlinks /made.html: made by script",
             "script: a /made.html: /provenance.js 2:20 addLink"});
        row("document.write names the writing script", "provenance.html",
            {"line: hyperlinks /written.html: made by script",
             "script: a /written.html: /provenance.html 10:18"});
        row("rewritten links are changed, with old and new", "provenance.html",
            {"line: hyperlinks /product-1.html?ref=shop: changed by script: href "
             "\"/product-1.html\" -> \"/product-1.html?ref=shop\" (by provenance.js)",
             "line: hyperlinks /product-2.html?ref=shop: changed by script: href "
             "\"/product-2.html\" -> \"/product-2.html?ref=shop\" (by provenance.js)",
             "line: hyperlinks /kept.html: "},
            {"removed: hyperlinks /product-1.html", "removed: hyperlinks /product-2.html"});
        row("a removed element and a rewritten META name their script", "provenance.html",
            {"removed: images /gone.png", "removed-el: img /gone.png: /provenance.js",
             "line: meta <META name=\"description\" content=\"scripted description\">: changed "
             "by script: content \"served description\" -> \"scripted description\" (by "
             "provenance.js)"});
        row("an attribute rewritten 10,000 times, an element moved in a loop, a bound reached",
            "churn.html",
            {"line: hyperlinks /target-10000.html: changed by script: href \"/target-0.html\" -> "
             "\"/target-10000.html\" (set 10000 times) (by churn.html)",
             "line: hyperlinks /looped.html: ",
             "bound: The watch of the page's scripts kept the first 20000 changed attributes and "
             "20000 removed elements."},
            {"removed: hyperlinks /looped.html", "removed: hyperlinks /target-0.html"});
        row("noscript content is not in the scripted document", "scripted.html",
            {"removed: hyperlinks /noscript.html", "removed: images /noscript.png"});
        row("META removed and added", "metas.html",
            {"removed: meta <META name=\"robots\" content=\"noindex\">",
             "line: meta <META name=\"generator\" content=\"Script\">: made by script",
             "line: meta <META name=\"description\" content=\"Kept\">: "});
        row("document.write", "written.html",
            {"line: hyperlinks /written.html: made by script", "line: hyperlinks /kept.html: "});
        row("no script: a server sending other links each time gives no marks", "varying.html",
            {"note: No script marks: the page has no script of its own."},
            {"removed: hyperlinks /first-2.html", "removed: hyperlinks /first-3.html"});
        // Which load gets which document is a race: neither may be marked.
        row("a document that differs on each load: the engine's record says no script did it",
            "varying-scripted.html", {"summary: 0 images: 0 fail (axe), 0 advice"},
            {"note: The server sent a different document on each load: no script marks.",
             "removed: hyperlinks /first-1.html", "removed: hyperlinks /first-2.html",
             "line: hyperlinks /first-1.html: made by script",
             "line: hyperlinks /first-2.html: made by script"});
        const auto image = [&row](const char *name, const QByteArray &line) {
            row(name, "images.html", {line});
        };
        image("no alt", "el: img /i/no-alt.png: ; fail (image-alt)");
        image("blank alt", "el: img /i/blank.png: ; fail (image-alt)");
        image("empty alt", "el: img /i/empty.png: ; fine (decorative (alt=\"\"))");
        image("role presentation",
              "el: img /i/presentation.png: ; fine (decorative (role=presentation))");
        image("role none", "el: img /i/none.png: ; fine (decorative (role=none))");
        image("aria-hidden ancestor",
              "el: img /i/hidden.png: ; fine (hidden from assistive technology (aria-hidden))");
        image("aria-label", "el: img /i/label.png: ; fine (named by aria-label)");
        image("aria-labelledby", "el: img /i/labelledby.png: ; fine (named by aria-labelledby)");
        image("title", "el: img /i/title.png: ; fine (named by title)");
        image("input image without alt", "el: input-image /i/go.png: ; fail (input-image-alt)");
        image("input image with alt",
              "el: input-image /i/search.png: ; fine (has alternative text)");
        image("role img without a name", "el: role-img div: ; fail (role-img-alt)");
        image("role img named", "el: role-img div: ; fine (named by aria-label)");
        image("alt repeating the link's text", "el: img /i/home.png: ; fail (image-redundant-alt)");
        image("file name as alt", "el: img /i/chart.png: ; fine (has alternative text); advice");
        image("real alt", "el: img /i/team.png: ; fine (has alternative text)");
        image("shared src, first with alt", "el: img /i/shared.png: ; fine (has alternative text)");
        image("shared src, second without", "el: img /i/shared.png: ; fail (image-alt)");
        image("shared src line marked", "line: images /i/shared.png: image-alt (critical): Element "
                                        "does not have an alt attribute");
        image("summary", "summary: 18 images: 6 fail (axe), 1 advice");
        row("a page without images is judged, though axe never runs on it", "gone.html",
            {"summary: 0 images: 0 fail (axe), 0 advice"});
        row("a page that redefines DOM methods changes no finding", "tamper.html",
            {"el: img http://example.org/kept.png: ; fine (has alternative text)",
             "el: a http://example.org/two: ", "summary: 1 image: 0 fail (axe), 0 advice"});
    }
    void analyses() {
        QFETCH(QString, page);
        QFETCH(Lines, expected);
        QFETCH(Lines, refused);
        static QHash<QString, Lines> written;
        if (!written.contains(page)) {
            LoopbackServer server(dataFolder());
            QTemporaryDir dir;
            QProcess process;
            QSignalSpy ended(&process, &QProcess::finished);
            process.start(QStringLiteral(VANTOREL_CLI_PAGE),
                          {QStringLiteral("page"), server.url(page), QStringLiteral("--out"),
                           dir.path(), QStringLiteral("--check-links")});
            QVERIFY(ended.wait(120000));
            QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
            const QByteArray reportBytes = readFile(dir.filePath(QStringLiteral("report.json")));
            const QByteArray invalid = schemaErrors(reportBytes);
            QVERIFY2(invalid.isEmpty(), invalid.constData());
            QJsonParseError error;
            const QJsonObject report = QJsonDocument::fromJson(reportBytes, &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QByteArray base = server.url(QString()).toUtf8();
            base.chop(1); // values keep their leading "/"
            written.insert(page,
                           analysisLines(readFile(dir.filePath(QStringLiteral("link-check.tsv"))),
                                         report, base));
        }
        const Lines lines = written.value(page);
        const QByteArray all = lines.join('\n');
        for (const QByteArray &line : expected)
            QVERIFY2(lines.contains(line), (line + "\nnot in:\n" + all).constData());
        for (const QByteArray &line : refused)
            QVERIFY2(!lines.contains(line), (line + "\nin:\n" + all).constData());
        QVERIFY2(!all.contains("made by script") || !all.contains("note: "), all.constData());
    }

    // The schema is strict enough to refuse a report that strays from it.
    void schemaRefusesStrayReports() {
        QVERIFY(!schemaErrors("{}").isEmpty());
        const QByteArray minimal =
            "{\"version\":2,\"scriptsOff\":\"read\",\"elementsCut\":false,\"lists\":{"
            "\"hyperlinks\":{\"lines\":[]"
            ","
            "\"removedByScript\":[]},\"images\":{\"lines\":[],\"removedByScript\":[]},"
            "\"linked-files\":{\"lines\":[],\"removedByScript\":[]},\"meta\":{\"lines\":[],"
            "\"removedByScript\":[]}},\"elements\":{\"a\":[],\"area\":[],\"img\":[],"
            "\"input-image\":[],\"role-img\":[],\"link\":[],\"meta\":[]},\"removedByScript\":{"
            "\"a\":[],\"area\":[],\"img\":[],\"input-image\":[],\"role-img\":[],\"link\":[],"
            "\"meta\":[]},\"altText\":{\"images\":0,\"fail\":0,\"review\":0,\"advice\":0,"
            "\"axe\":\"ran\",\"summary\":\"0 images: 0 fail (axe), 0 advice\"}}";
        QCOMPARE(schemaErrors(minimal), QByteArray());
        QVERIFY(!schemaErrors(QByteArray(minimal).replace("\"read\"", "\"maybe\"")).isEmpty());
        QVERIFY(!schemaErrors(QByteArray(minimal).replace("\"a\":[]", "\"a\":[{\"index\":-1}]"))
                     .isEmpty());
    }

    // A page that rewrites, moves and makes without end gets the same report on every run.
    void sameAnswerOnEveryRun() {
        LoopbackServer server(dataFolder());
        QByteArray reports[2];
        for (QByteArray &report : reports) {
            QTemporaryDir dir;
            QProcess process;
            QSignalSpy ended(&process, &QProcess::finished);
            process.start(QStringLiteral(VANTOREL_CLI_PAGE),
                          {QStringLiteral("page"), server.url(QStringLiteral("churn.html")),
                           QStringLiteral("--out"), dir.path()});
            QVERIFY(ended.wait(120000));
            QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
            report = readFile(dir.filePath(QStringLiteral("report.json")));
        }
        QVERIFY(reports[0].contains("\"provenanceBounds\""));
        QCOMPARE(reports[1], reports[0]);
    }

    // Pages whose scripts make, rewrite or take out and put back without measure (the large
    // counts, which the benchmark runs, scaled down to what still crosses each bound): the
    // command ends, the report says the bounds it reached and what the scripts did, and a second
    // run writes the same files.
    void badInput_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<Lines>("expected");
        QTest::addColumn<Lines>("refused");
        QTest::newRow("32,000 elements made")
            << QStringLiteral("manyelements.html?n=32000")
            << Lines{"bound: The engine was asked for the scripts of the first 2000 elements left "
                     "over; the rest count as made by script, their scripts not named.",
                     "bound: The engine was not asked for the scripts of 2000 elements whose "
                     "ancestors hold more than 5000 children in all (it sends them all along); "
                     "they count as made by script, their scripts not named.",
                     "summary: 8001 images: not checked (axe: not run on a document of 32008 "
                     "elements, more than 30000), 0 advice",
                     "line: hyperlinks /served.html: ",
                     "line: hyperlinks /item-31997.html: made by script"}
            << Lines{};
        QTest::newRow("an address rewritten 10,000 times")
            << QStringLiteral("rewrites.html")
            << Lines{"line: hyperlinks /target-10000.html: changed by script: href "
                     "\"/served.html\" -> \"/target-10000.html\" (set 10000 times) (by "
                     "rewrites.html)"}
            << Lines{"removed: hyperlinks /served.html"};
        QTest::newRow("a link taken out and put back on every turn")
            << QStringLiteral("readded.html")
            << Lines{"line: hyperlinks /looped.html: ", "line: hyperlinks /next.html: "}
            << Lines{"removed: hyperlinks /looped.html"};
    }
    void badInput() {
        QFETCH(QString, page);
        QFETCH(Lines, expected);
        QFETCH(Lines, refused);
        LoopbackServer server(dataFolder());
        QHash<QString, QByteArray> files[2];
        for (QHash<QString, QByteArray> &written : files) {
            QTemporaryDir dir;
            QProcess process;
            QSignalSpy ended(&process, &QProcess::finished);
            process.start(
                QStringLiteral(VANTOREL_CLI_PAGE),
                {QStringLiteral("page"), server.url(page), QStringLiteral("--out"), dir.path()});
            QVERIFY(ended.wait(120000));
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                     process.readAllStandardError().constData());
            for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
                written.insert(name, readFile(dir.filePath(name)));
        }
        QCOMPARE(files[1].keys().size(), files[0].keys().size());
        for (auto it = files[0].cbegin(); it != files[0].cend(); ++it)
            QVERIFY2(files[1].value(it.key()) == it.value(), qPrintable(it.key()));
        const QByteArray reportBytes = files[0].value(QStringLiteral("report.json"));
        const QByteArray invalid = schemaErrors(reportBytes);
        QVERIFY2(invalid.isEmpty(), invalid.constData());
        QByteArray base = server.url(QString()).toUtf8();
        base.chop(1);
        const Lines lines =
            analysisLines(QByteArray(), QJsonDocument::fromJson(reportBytes).object(), base);
        const QByteArray all = lines.join('\n').left(20000);
        for (const QByteArray &line : expected)
            QVERIFY2(lines.contains(line), (line + "\nnot in:\n" + all).constData());
        for (const QByteArray &line : refused)
            QVERIFY2(!lines.contains(line), (line + "\nin:\n" + all).constData());
    }

    // The scripts-off read needs the elements only: a stylesheet that never comes, inside a
    // <noscript> that only that read honours, does not hold the command.
    void scriptsOffReadEndsWhenParsed() {
        LoopbackServer server(dataFolder());
        server.holdRequest("/never.css", 1);
        QTemporaryDir dir;
        QProcess process;
        QSignalSpy ended(&process, &QProcess::finished);
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(VANTOREL_CLI_PAGE),
                      {QStringLiteral("page"), server.url(QStringLiteral("noscriptsheet.html")),
                       QStringLiteral("--out"), dir.path(), QStringLiteral("--timeout"),
                       QStringLiteral("20")});
        QVERIFY(ended.wait(120000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        const QJsonObject report =
            QJsonDocument::fromJson(readFile(dir.filePath(QStringLiteral("report.json")))).object();
        QCOMPARE(report.value(QStringLiteral("scriptsOff")).toString(), QStringLiteral("read"));
        QVERIFY(server.requests("/never.css") >= 1);
        server.dropHeld();
    }

    void exitStatus_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        const QString out = QDir::tempPath() + QStringLiteral("/vantorel-pagecli-unused");
        QTest::newRow("refused connection")
            << QStringList{QStringLiteral("page"), refused, QStringLiteral("--out"), out} << 1;
        QTest::newRow("no output folder") << QStringList{QStringLiteral("page"), refused} << 2;
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("page"), refused, QStringLiteral("--to"), out} << 2;
        for (const char *bad : {"x", "-1", ""})
            QTest::addRow("timeout '%s'", bad)
                << QStringList{QStringLiteral("page"),      refused,
                               QStringLiteral("--out"),     out,
                               QStringLiteral("--timeout"), QLatin1String(bad)}
                << 2;
        QTest::newRow("timeout without value")
            << QStringList{QStringLiteral("page"), refused, QStringLiteral("--out"), out,
                           QStringLiteral("--timeout")}
            << 2;
    }
    void exitStatus() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QCOMPARE(run(args), status);
    }

    // No browser to run as the engine: one line that names the package, status 1.
    void missingEngine() {
        QTemporaryDir out;
        QByteArray errors;
        QCOMPARE(run({QStringLiteral("page"), QStringLiteral("file:///dev/null"),
                      QStringLiteral("--out"), out.path(), QStringLiteral("--chromium"),
                      out.filePath(QStringLiteral("no-such-browser"))},
                     &errors),
                 1);
        QList<QByteArray> said;
        for (const QByteArray &line : errors.split('\n'))
            if (line.startsWith("vantorel-cli page:"))
                said.append(line);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains("install the package chromium (apt-get install chromium)"),
                 errors.constData());
    }

    // Pages that used to hold the command for ever or for minutes: each ends, the boxes unseen.
    void hostilePages_data() {
        QTest::addColumn<QString>("page"); // a file of the data folder; empty: a silent server
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("errorLines");
        QTest::addColumn<QByteArray>("bodyText");
        const auto timedOut = [](int seconds) {
            return QStringLiteral("vantorel-cli page: the page did not finish loading within %1 "
                                  "seconds")
                .arg(seconds);
        };
        QTest::newRow("alert, confirm and prompt dismissed")
            << QStringLiteral("dialogs.html") << 30 << 0
            << QStringList{QStringLiteral(
                               "vantorel-cli page: dismissed the page's alert \"alert 1\""),
                           QStringLiteral(
                               "vantorel-cli page: dismissed the page's alert \"alert 3\""),
                           QStringLiteral("vantorel-cli page: dismissed the page's confirm "
                                          "\"confirm?\""),
                           QStringLiteral("vantorel-cli page: dismissed the page's prompt "
                                          "\"prompt?\"")}
            << QByteArray("confirm=false,prompt=null</a>");
        QTest::newRow("a thousand window.open calls")
            << QStringLiteral("windows.html") << 30 << 0 << QStringList{}
            << QByteArray("<p id=\"out\">asked</p>");
        // 200 MB of console lines: the page's console is its own, nothing of it reaches us.
        QTest::newRow("console flood") << QStringLiteral("consoleflood.html") << 60 << 0
                                       << QStringList{} << QByteArray("<p id=\"out\">flooded</p>");
        QTest::newRow("alert loop")
            << QStringLiteral("alertloop.html") << 3 << 1
            << QStringList{QStringLiteral(
                               "vantorel-cli page: dismissed the page's alert \"again\""),
                           QStringLiteral("vantorel-cli page: further dialogs are dismissed "
                                          "without a line"),
                           timedOut(3)}
            << QByteArray();
        QTest::newRow("busy script")
            << QStringLiteral("busy.html") << 3 << 1 << QStringList{timedOut(3)} << QByteArray();
        QTest::newRow("server that never answers")
            << QString() << 3 << 1 << QStringList{timedOut(3)} << QByteArray();
    }
    void hostilePages() {
        QFETCH(QString, page);
        QFETCH(int, timeout);
        QFETCH(int, status);
        QFETCH(QStringList, errorLines);
        QFETCH(QByteArray, bodyText);
        // Listening without ever accepting: the request is sent and no byte comes back.
        QTcpServer silent;
        QString address;
        if (page.isEmpty()) {
            QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
            address = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
        } else {
            address = QUrl::fromLocalFile(dataFolder() + QLatin1Char('/') + page).toString();
        }
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        QByteArray errors;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run({QStringLiteral("page"), address, QStringLiteral("--out"), out,
                      QStringLiteral("--timeout"), QString::number(timeout)},
                     &errors),
                 status);
        const QStringList lines = QString::fromLocal8Bit(errors).split(QLatin1Char('\n'));
        for (const QString &line : errorLines)
            QVERIFY2(lines.contains(line), errors.constData());
        if (status != 0) {
            // The bound holds although the page's script never returns; the rest is start-up.
            QVERIFY2(clock.elapsed() < (timeout + 20) * 1000,
                     qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!QFile::exists(out + QStringLiteral("/body.html")));
        } else {
            QVERIFY2(readFile(out + QStringLiteral("/body.html")).contains(bodyText),
                     readFile(out + QStringLiteral("/body.html")).constData());
        }
    }
};

QTEST_GUILESS_MAIN(PageCliTest)
#include "tst_pagecli.moc"
