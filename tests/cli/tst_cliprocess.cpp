#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The help as printed; a usage error prints its synopsis, the lines before the first empty one.
QByteArray helpText() {
    return readFile(QStringLiteral(VANTOREL_TEST_DATA "/cli/help.txt"));
}

QByteArray synopsis() {
    const QByteArray help = helpText();
    return help.left(help.indexOf("\n\n") + 1);
}

struct Ended final {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end (at most `limitMs`); code -1 when it did not end normally.
Ended run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
          int limitMs) {
    QProcess process;
    process.setProcessEnvironment(env);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, args);
    Ended ended;
    if (!finished.wait(limitMs)) {
        process.kill();
        process.waitForFinished();
        return ended;
    }
    ended.out = process.readAllStandardOutput();
    ended.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        ended.code = process.exitCode();
    return ended;
}

} // namespace

class CliProcessTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What needs no command run: help and the version on standard output, a usage error on
    // standard error; from vantorel-cli and from the page command's executable run by itself.
    void answers_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        const QString cli = QStringLiteral(VANTOREL_CLI);
        const QString page = QStringLiteral(VANTOREL_CLI_PAGE);
        const QByteArray help = helpText();
        const QByteArray version("vantorel-cli " VANTOREL_VERSION "\n");
        const auto usage = [](const char *reason) {
            return "vantorel-cli: " + QByteArray(reason) + '\n' + synopsis();
        };
        const auto args = [](const char *line) {
            return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        QTest::newRow("--help") << cli << args("--help") << 0 << help << QByteArray();
        QTest::newRow("-h") << cli << args("-h") << 0 << help << QByteArray();
        QTest::newRow("http --help, no fetch")
            << cli << args("http --help") << 0 << help << QByteArray();
        QTest::newRow("page --help") << cli << args("page --help") << 0 << help << QByteArray();
        QTest::newRow("page -h after the address")
            << cli << args("page http://127.0.0.1:9/ -h") << 0 << help << QByteArray();
        QTest::newRow("--version") << cli << args("--version") << 0 << version << QByteArray();
        QTest::newRow("page --version")
            << cli << args("page --version") << 0 << version << QByteArray();
        QTest::newRow("no arguments")
            << cli << QStringList() << 2 << QByteArray() << usage("no command given");
        QTest::newRow("-x as address")
            << cli << args("http -x") << 2 << QByteArray() << usage("unknown option '-x' for http");
        QTest::newRow("page without --out")
            << cli << args("page u") << 2 << QByteArray() << usage("page needs --out DIR");
        QTest::newRow("page executable --help")
            << page << args("--help") << 0 << help << QByteArray();
        QTest::newRow("page executable page --help")
            << page << args("page --help") << 0 << help << QByteArray();
        QTest::newRow("page executable, timeout not a number")
            << page << args("page u --out d --timeout abc") << 2 << QByteArray()
            << usage("--timeout takes a whole number or a decimal of seconds from 0 to 2000000, "
                     "not 'abc'");
    }
    void answers() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // A platform that does not exist: an application object of the engine would abort the
        // program, so an answer shows that none was made.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vantorel-no-such-platform"));
        const Ended ended = run(program, args, env, 30000);
        QCOMPARE(ended.err, err);
        QCOMPARE(ended.out, out);
        QCOMPARE(ended.code, code);
    }

    // vantorel-cli page takes a decimal bound as http does, and hands it to the page command's
    // executable: a server that never answers ends the load after that time.
    void pageDecimalTimeout_data() {
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("decimal") << QStringLiteral("1.5") << QByteArray("1.5 seconds");
        QTest::newRow("one") << QStringLiteral("1") << QByteArray("1 second");
    }
    void pageDecimalTimeout() {
        QFETCH(QString, timeout);
        QFETCH(QByteArray, message);
        // Listening without accepting: the connection is made and no byte comes back.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QTemporaryDir dir;
        const Ended ended = run(QStringLiteral(VANTOREL_CLI),
                                {QStringLiteral("page"),
                                 QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()),
                                 QStringLiteral("--out"), dir.filePath(QStringLiteral("out")),
                                 QStringLiteral("--timeout"), timeout},
                                QProcessEnvironment::systemEnvironment(), 60000);
        QVERIFY2(ended.err.split('\n').contains(
                     "vantorel-cli page: the page did not finish loading within " + message),
                 ended.err.constData());
        QCOMPARE(ended.code, 1);
    }
};

QTEST_GUILESS_MAIN(CliProcessTest)
#include "tst_cliprocess.moc"
