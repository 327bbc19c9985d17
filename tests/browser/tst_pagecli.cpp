#include "common/linkserver.h"
#include "loopbackserver.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString dataFolder() {
    return QStringLiteral(VANTOREL_TEST_DATA "/browser");
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class PageCliTest final : public QObject {
    Q_OBJECT
private:
    int run(const QStringList &args) {
        QProcess process;
        process.setProgram(QStringLiteral(VANTOREL_CLI_PAGE));
        process.setArguments(args);
        process.start();
        if (!process.waitForFinished(60000))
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

    // The report of the lists' links; a page with broken links still exits with 0.
    void checksLinks() {
        LinkServer server;
        server.setPage("<html><head><link rel=\"stylesheet\" href=\"/broken\"></head><body>"
                       "<a href=\"/ok\">a</a> <a href=\"/missing\">b</a> "
                       "<a href=\"mailto:x@example.org\">c</a> <img src=\"/moved\"></body></html>");
        QTemporaryDir dir;
        // The server answers from this process's event loop, which must run meanwhile.
        QProcess process;
        QSignalSpy ended(&process, &QProcess::finished);
        process.start(QStringLiteral(VANTOREL_CLI_PAGE),
                      {QStringLiteral("page"), QString::fromUtf8(server.url("/page")),
                       QStringLiteral("--out"), dir.path(), QStringLiteral("--check-links")});
        QVERIFY(ended.wait(120000));
        QCOMPARE(process.exitCode(), 0);
        QList<QByteArray> rows =
            readFile(dir.filePath(QStringLiteral("link-check.tsv"))).split('\n');
        for (QByteArray &row : rows)
            row.truncate(row.lastIndexOf('\t') + 1); // the time varies
        const QByteArray u = server.url("");
        QCOMPARE(rows, (QList<QByteArray>{
                           "list\taddress\tstatus code\tfinal address\treason\t",
                           "hyperlinks\t" + u + "/missing\t404\t" + u +
                               "/missing\tclient error (404 Not Found)\t",
                           "linked-files\t" + u + "/broken\t500\t" + u +
                               "/broken\tserver error (500 Internal Server Error)\t",
                           "hyperlinks\t" + u + "/ok\t200\t" + u + "/ok\tOK (200 OK)\t",
                           "hyperlinks\tmailto:x@example.org\t\t\tnot checked (not an http or "
                           "https address)\t",
                           "images\t" + u + "/moved\t200\t" + u + "/ok\tOK (200 OK)\t", ""}));
        QVERIFY(readFile(dir.filePath(QStringLiteral("hyperlinks.txt"))).startsWith(u + "/ok\r\n"));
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
    }
    void exitStatus() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QCOMPARE(run(args), status);
    }
};

QTEST_GUILESS_MAIN(PageCliTest)
#include "tst_pagecli.moc"
