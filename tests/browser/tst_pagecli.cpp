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
