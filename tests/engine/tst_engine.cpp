/*
 * Runs the real engine and checks its start, the pages it gives out, its failure messages and what
 * it leaves behind. The tests share the one Engine instance, so its state carries over from one to
 * the next, and a test that needs a fresh start shuts it down first. Asynchronous calls are turned
 * into waits by helpers that keep the event loop running. Processes are followed through /proc,
 * which ties the tests to Linux. The executable also has a second mode, --hold-engine, in which it
 * starts an engine and stays up until the test that launched it kills it.
 */
#include "engine/chromiumprocess.h"
#include "engine/devtoolsconnection.h"
#include "engine/devtoolssession.h"
#include "engine/engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <iostream>

namespace {

// The processes below pid (itself included), read from /proc.
QList<qint64> processTree(qint64 root) {
    // One pass over /proc files each process under its parent; the tree is then read from that
    // map. It is a snapshot, so processes started later are not in it.
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Entries such as "self" are not numbers and so not processes.
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // The process may have ended since the folder was listed.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // What follows the last parenthesis starts with the state, so index 1 is the parent: "42
        // (a b) S 7 ..." leaves "S 7 ...", and 42 is filed under 7.
        if (rest.size() > 1)
            children[rest.at(1).toLongLong()].append(pid);
    }
    QList<qint64> tree{root};
    // The list grows while it is walked, each process adding its children at the end, so the size
    // is read anew each time and iterators would not do.
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.value(tree.at(i));
    return tree;
}

// Where the engine keeps its single-instance socket; the profile links to it.
QString singletonFolder(const QString &profile) {
    // The target is empty where there is no such link, and the callers take the empty result to
    // mean that there is no folder to check. A link to /tmp/x/SingletonSocket gives /tmp/x.
    const QString socket = QFileInfo(profile + QStringLiteral("/SingletonSocket")).symLinkTarget();
    return socket.isEmpty() ? QString() : QFileInfo(socket).absolutePath();
}

// No entry in /proc means the process is gone and its parent has collected it.
bool alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // A zombie has ended; only its parent's wait is missing.
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// A stand-in for a browser: answers --version with the given words, and otherwise writes
// `words` to standard error and exits with 3.
QString fakeBrowser(const QTemporaryDir &dir, const QByteArray &version, const QByteArray &words) {
    // Both texts are put between single quotes in a shell script, so neither may contain one.
    const QString path = dir.filePath(QStringLiteral("fake-chromium"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\nif [ \"$1\" = --version ]; then echo '" + version +
               "'; exit 0; fi\n"
               "echo '" +
               words + "' >&2\nexit 3\n");
    // Closed before anyone runs it: the text has to be on disk, and Linux refuses to execute a
    // file that is open for writing.
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Makes a blocking call of the asynchronous send(): the event loop runs until the callback has
// stored the reply, for at most 30 seconds. After that the error reads "no answer".
DevToolsReply call(DevToolsSession *session, const QString &method, const QJsonObject &params) {
    DevToolsReply reply;
    bool done = false;
    session->send(method, params, nullptr, [&](const DevToolsReply &r) {
        reply = r;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, 30000))
        reply.error = QStringLiteral("no answer");
    return reply;
}

} // namespace

class EngineTest final : public QObject {
    Q_OBJECT
private:
    // Waits up to 60 seconds for a page and returns null, with a warning, if none came. The
    // callers keep the owner alive for as long as they use the page.
    DevToolsSession *newPage(QObject *owner) {
        DevToolsSession *page = nullptr;
        // The starting text marks that the callback has not run yet; the wait ends as soon as
        // there is a page or this text has changed.
        QString error = QStringLiteral("no answer");
        Engine::instance()->createPage(QString(), owner, [&](DevToolsSession *s, const QString &e) {
            page = s;
            error = e;
        });
        if (!QTest::qWaitFor([&] { return page || error != QLatin1String("no answer"); }, 60000))
            qWarning("no page in time");
        if (!page)
            qWarning() << error;
        return page;
    }

private Q_SLOTS:
    void pageAnswers() {
        QObject owner;
        DevToolsSession *page = newPage(&owner);
        QVERIFY(page);
        QVERIFY(Engine::instance()->binary().major >= ChromiumBinary::minimumMajor);
        // toSorted() is a recent addition to JavaScript, so the right answer also shows that the
        // engine is a modern one. With returnByValue the value itself comes back rather than a
        // handle to it.
        const DevToolsReply reply =
            call(page, QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"),
                   QStringLiteral("[1, 2, 3].toSorted((a, b) => b - a).join()")},
                  {QStringLiteral("returnByValue"), true}});
        QVERIFY2(reply.ok, qPrintable(reply.error));
        // Two levels are both called "result": the reply's own result holds an object of that
        // name, and the value is inside it.
        QCOMPARE(reply.result.value(QLatin1String("result"))
                     .toObject()
                     .value(QLatin1String("value"))
                     .toString(),
                 QStringLiteral("3,2,1"));
        // The pages are told apart from a robot's by nothing in their User-Agent.
        const DevToolsReply agent =
            call(page, QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"), QStringLiteral("navigator.userAgent")},
                  {QStringLiteral("returnByValue"), true}});
        QCOMPARE(agent.result.value(QLatin1String("result"))
                     .toObject()
                     .value(QLatin1String("value"))
                     .toString(),
                 Engine::instance()->binary().userAgent());
        // The engine runs no page of its own beside ours (its start tab and a headless browser's
        // omnibox popups cost a renderer each); the page it reads its client hints from is
        // closed once they are read.
        bool hintsRead = false;
        Engine::instance()->withClientHints(&owner, [&](const QJsonObject &) { hintsRead = true; });
        // Has to come before the targets are listed, since the page used for the hints exists
        // until they are read.
        QTRY_VERIFY(hintsRead);
        const auto otherPages = [page] {
            DevToolsReply targets;
            bool answered = false;
            Engine::instance()->connection()->send(QStringLiteral("Target.getTargets"), {},
                                                   QString(), nullptr, [&](const DevToolsReply &r) {
                                                       targets = r;
                                                       answered = true;
                                                   });
            QElapsedTimer waited;
            waited.start();
            while (!answered && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            QStringList others;
            for (const QJsonValue &t :
                 targets.result.value(QLatin1String("targetInfos")).toArray()) {
                const QJsonObject info = t.toObject();
                // Our own page is known by its target id; any other target is reported by its URL,
                // so a failure shows what was open.
                if (info.value(QLatin1String("targetId")).toString() != page->targetId())
                    others.append(info.value(QLatin1String("url")).toString());
            }
            // Silence must not pass for an empty list, or an engine that does not answer would
            // meet the check below.
            return answered ? others : QStringList{QStringLiteral("no answer")};
        };
        // Asks again until the list is empty, as a page being closed may still be listed for a
        // moment.
        QTRY_COMPARE(otherPages(), QStringList());
    }

    // A binary that will not do is named with what to install; nothing is left running.
    void unusableBinary_data() {
        // An empty version stands for a path at which there is no file at all.
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << QByteArray() << "install the package chromium";
        // The message is spelled out with the required version in it, so a change of that number
        // in the message has to be made here too.
        QTest::newRow("too old") << QByteArray("Chromium 102.0.5005.177")
                                 << "is Chromium 102.0.5005.177; browser mode needs Chromium 140";
        // Version 150 gets past the version check, so the script is really started; it then exits
        // with 3, and both the code and its words have to show up in the error.
        QTest::newRow("exits at start")
            << QByteArray("Chromium 150.0.1.2") << "ended with exit code 3: no display here";
    }
    void unusableBinary() {
        QFETCH(QByteArray, version);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = version.isEmpty() ? dir.filePath(QStringLiteral("none"))
                                               : fakeBrowser(dir, version, "no display here");
        // An engine from an earlier test may still be running, and the new choice matters only for
        // one that has yet to start.
        Engine::instance()->shutDown();
        Engine::setBinaryChoice(path);
        // A failed check returns from the test early; the guard still puts the choice back, so
        // that later tests do not start the fake.
        auto restore = qScopeGuard([] { Engine::setBinaryChoice(QString()); });
        QString got = QStringLiteral("no answer");
        Engine::instance()->whenReady(nullptr, [&got](const QString &e) { got = e; });
        QTRY_VERIFY_WITH_TIMEOUT(got != QLatin1String("no answer"), 30000);
        // The row holds only a part of the message, compared without regard to case.
        QVERIFY2(got.contains(error, Qt::CaseInsensitive), qPrintable(got));
        QVERIFY(!Engine::instance()->isReady());
    }

    // How an end reads: the engine's last words only where they can name the cause.
    void endText_data() {
        QTest::addColumn<bool>("crashed");
        // A signal number where crashed is true, an exit code otherwise.
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("text");
        const QByteArray noise =
            "[12503:12503:1218/065909.160358:ERROR:dbus/object_proxy.cc(572)] Failed to call "
            "method: org.freedesktop.DBus.NameHasOwner\n";
        // Signal 9 comes from outside, so nothing the engine wrote can explain it and the tail is
        // left out.
        QTest::newRow("killed, routine noise before")
            << true << 9 << noise << "the engine (Chromium) was killed (signal 9)";
        // The fatal line is quoted although the noise comes after it, so it is not simply the last
        // line that counts.
        QTest::newRow("crashed with a fatal line")
            << true << 5
            << "[1:1:0101/000000.000000:FATAL:gpu_init.cc(10)] Check failed: x\n" + noise
            << "the engine (Chromium) crashed (signal 5): "
               "[1:1:0101/000000.000000:FATAL:gpu_init.cc(10)] Check failed: x";
        // Without a fatal line, an exit with an error code quotes the last line, and the noise
        // before it is dropped.
        QTest::newRow("exited, its last words")
            << false << 1 << noise + "Missing X server or $DISPLAY\n"
            << "the engine (Chromium) ended with exit code 1: Missing X server or $DISPLAY";
        // With no words to quote, the text ends after the code, without a colon.
        QTest::newRow("exited silently")
            << false << 0 << QByteArray() << "the engine (Chromium) ended with exit code 0";
    }
    void endText() {
        QFETCH(bool, crashed);
        QFETCH(int, code);
        QFETCH(QByteArray, tail);
        QFETCH(QString, text);
        QCOMPARE(ChromiumProcess::endText(crashed, code, tail), text);
    }

    // The engine that ends fails what waits on it, and the next need starts a new one.
    void engineEndsAndComesBack() {
        QObject owner;
        DevToolsSession *page = newPage(&owner);
        QVERIFY(page);
        const qint64 first = Engine::instance()->processId();
        QVERIFY(first > 0);
        // Both spies have to be in place before the kill, or the signals could be missed.
        QSignalSpy ended(Engine::instance(), &Engine::ended);
        QSignalSpy pageEnded(page, &DevToolsSession::ended);
        DevToolsReply waiting;
        bool answered = false;
        // A promise that never settles: the command waits until the engine goes.
        page->send(QStringLiteral("Runtime.evaluate"),
                   {{QStringLiteral("expression"), QStringLiteral("new Promise(() => {})")},
                    {QStringLiteral("awaitPromise"), true}},
                   nullptr, [&](const DevToolsReply &r) {
                       waiting = r;
                       answered = true;
                   });
        ::kill(pid_t(first), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY(!waiting.ok);
        // The process's own end names the cause, whichever the program saw first.
        QCOMPARE(waiting.error, QStringLiteral("the engine (Chromium) was killed (signal 9)"));
        QTRY_COMPARE(ended.count(), 1);
        // Not waited for: the page has to have ended by the time the engine's own end is reported.
        QCOMPARE(pageEnded.count(), 1);
        QObject again;
        // Asking for a page is all it takes to start the next engine; nothing restarts it by hand.
        QVERIFY(newPage(&again));
        QVERIFY(Engine::instance()->processId() != first);
        // Shut down, the engine takes its profile folder along, and the folder of its
        // single-instance socket that the profile links to.
        const QString profile = Engine::instance()->profileFolder();
        // The folders are looked up while the engine runs, because the link to the socket folder
        // goes with the profile and could not be followed afterwards.
        QVERIFY(QDir(profile).exists());
        // (The headless shell has none.)
        const QString socketFolder = singletonFolder(profile);
        QVERIFY(socketFolder.isEmpty() || QDir(socketFolder).exists());
        Engine::instance()->shutDown();
        // Checked at once, so shutDown() may return only when the folders are gone.
        QVERIFY(!QDir(profile).exists());
        QVERIFY(socketFolder.isEmpty() || !QDir(socketFolder).exists());
    }

    // Killed with SIGKILL, the program leaves no engine process behind, nor its profile folder
    // once the next program starts.
    void nothingOutlivesTheProgram() {
        QProcess holder;
        // Starts this same executable again; main() sees the option and holds an engine instead of
        // running the tests.
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-engine")});
        QVERIFY(holder.waitForReadyRead(60000));
        // One line of two words, the engine's process id and its profile folder, so the path must
        // not contain a blank.
        const QList<QByteArray> said = holder.readLine().trimmed().split(' ');
        QCOMPARE(said.size(), 2);
        const qint64 browser = said.at(0).toLongLong();
        const QString profile = QString::fromLocal8Bit(said.at(1));
        QVERIFY(browser > 0);
        QVERIFY(QDir(profile).exists());
        const QString socketFolder = singletonFolder(profile);
        // Taken before the kill: once a parent has died its children are handed to another
        // process, and the tree could no longer be traced.
        const QList<qint64> tree = processTree(browser);
        QVERIFY2(tree.size() > 1, "the engine has processes of its own");
        ::kill(pid_t(holder.processId()), SIGKILL);
        // SIGKILL lets no destructor or exit handler run in the holder, so the engine's end cannot
        // depend on the program's own cleanup.
        QVERIFY(holder.waitForFinished(10000));
        for (qint64 pid : tree)
            QTRY_VERIFY2_WITH_TIMEOUT(!alive(pid), qPrintable(QString::number(pid)), 10000);
        // The part that falls to the next program's start, called directly here: the killed one
        // had no chance to remove its folder.
        ChromiumProcess::removeStaleFolders();
        QVERIFY(!QDir(profile).exists());
        QVERIFY(socketFolder.isEmpty() || !QDir(socketFolder).exists());
    }
};

int main(int argc, char **argv) {
    // Looked at before QTest::qExec() reads the arguments, as this option is not one of its own.
    if (argc > 1 && qstrcmp(argv[1], "--hold-engine") == 0) {
        QCoreApplication app(argc, argv);
        QObject owner;
        Engine::instance()->createPage(
            QString(), &owner, [](DevToolsSession *page, const QString &) {
                if (!page)
                    QCoreApplication::exit(1);
                // The page's renderer is up once it has answered.
                page->send(QStringLiteral("Runtime.evaluate"),
                           {{QStringLiteral("expression"), QStringLiteral("1")}}, nullptr,
                           [](const DevToolsReply &) {
                               // The waiting test reads this line through a pipe, where output is
                               // held back until flushed; std::endl does that.
                               std::cout << Engine::instance()->processId() << ' '
                                         << Engine::instance()->profileFolder().toStdString()
                                         << std::endl;
                           });
            });
        // Keeps the engine running until the test kills this process.
        return app.exec();
    }
    // Created before the tests run, because the engine, its timers and signals need an application
    // with an event loop.
    QCoreApplication app(argc, argv);
    EngineTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_engine.moc"
