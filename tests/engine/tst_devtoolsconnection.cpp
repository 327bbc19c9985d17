/*
 * Drives the DevTools client over plain pipes and checks how it pairs replies with commands,
 * routes events and fails commands that will get no answer. Each test builds a Peer, which hands
 * the client one end of each pipe and keeps the others. Commands sent through the connection or a
 * session can be read back as JSON to learn their ids. Answers carrying those ids are then written
 * as JSON ended by a zero byte. Callbacks and signals arrive while the event loop runs, so the
 * tests wait for them with the QTRY macros or qWait().
 */
#include "engine/devtoolsconnection.h"
#include "engine/devtoolssession.h"

#include <QJsonDocument>
#include <QtTest>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

// The protocol client against a peer played by the test over two pipes: what it sends is read
// back here, what the engine would say is written here, in any split.
class DevToolsConnectionTest final : public QObject {
    Q_OBJECT
private:
    // In each pair index 0 is the read end and 1 the write end. The client gets toClient[0] and
    // fromClient[1]; Peer closes only the two ends it keeps.
    struct Peer {
        int toClient[2];
        int fromClient[2];
        DevToolsConnection *connection = nullptr;
        // Grows for the Peer's whole life, so commands() returns everything sent so far, not just
        // what is new; the latest command is the last in its list.
        QByteArray received;

        Peer() {
            QVERIFY(::pipe2(toClient, O_CLOEXEC) == 0);
            QVERIFY(::pipe2(fromClient, O_CLOEXEC) == 0);
            ::fcntl(fromClient[0], F_SETFL, O_NONBLOCK);
            connection = new DevToolsConnection(toClient[0], fromClient[1]);
        }
        ~Peer() {
            // Deleted first, while the test still holds the far ends, so anything the client
            // writes on its way out has a reader.
            delete connection;
            ::close(toClient[1]);
            ::close(fromClient[0]);
        }
        // For small messages only: the descriptor blocks, and this same thread has to get back to
        // the event loop before the client can read. More than the pipe can hold would stall here.
        void say(const QByteArray &bytes) {
            QCOMPARE(::write(toClient[1], bytes.constData(), size_t(bytes.size())),
                     ssize_t(bytes.size()));
        }
        void hangUp() {
            ::close(toClient[1]);
            // The member gets a valid descriptor again, so the destructor does not close a number
            // that is already closed or has since been given to something else.
            toClient[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        }
        // The commands the client wrote, each as parsed JSON.
        QList<QJsonObject> commands() {
            char buffer[65536];
            ssize_t got;
            // The read end is non-blocking, so an emptied pipe gives -1 and ends the loop instead
            // of waiting.
            while ((got = ::read(fromClient[0], buffer, sizeof buffer)) > 0)
                received.append(buffer, got);
            QList<QJsonObject> out;
            // A zero byte ends each message, so the split leaves an empty last part, which is
            // passed over.
            for (const QByteArray &part : received.split('\0'))
                if (!part.isEmpty())
                    out.append(QJsonDocument::fromJson(part).object());
            return out;
        }
    };

private Q_SLOTS:
    void repliesFindTheirCommands() {
        Peer peer;
        QList<QString> order;
        peer.connection->send(QStringLiteral("A.first"), {}, QString(), nullptr,
                              [&](const DevToolsReply &r) {
                                  order.append(r.result.value(QLatin1String("v")).toString());
                              });
        peer.connection->send(
            QStringLiteral("B.second"), {{QStringLiteral("x"), 1}}, QStringLiteral("S1"), nullptr,
            [&](const DevToolsReply &r) { order.append(r.ok ? QStringLiteral("ok") : r.error); });
        // No event loop has run since the two sends, so this also requires send() to write its
        // command before it returns.
        const QList<QJsonObject> sent = peer.commands();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).value(QLatin1String("method")).toString(), QStringLiteral("A.first"));
        // An empty session id has to leave the member out altogether, not send it empty.
        QVERIFY(!sent.at(0).contains(QLatin1String("sessionId")));
        QCOMPARE(sent.at(1).value(QLatin1String("sessionId")).toString(), QStringLiteral("S1"));
        const int first = sent.at(0).value(QLatin1String("id")).toInt();
        const int second = sent.at(1).value(QLatin1String("id")).toInt();
        // The second answered first, the first split over two writes.
        peer.say(QByteArray("{\"id\":") + QByteArray::number(second) +
                 ",\"error\":{\"code\":-32000,\"message\":\"No target\"}}");
        // The zero byte that completes the error reply opens this write, and the other reply
        // starts right behind it. The explicit length 7 keeps that leading zero, at which a plain
        // C string would end.
        peer.say(QByteArray("\0{\"id\":", 7) + QByteArray::number(first) + ",\"res");
        // One entry only: the first command's reply is still cut off inside the word "result", so
        // its callback must not have run.
        QTRY_COMPARE(order, QList<QString>{QStringLiteral("No target")});
        peer.say(QByteArray("ult\":{\"v\":\"one\"}}\0", 18));
        QTRY_COMPARE(order, (QList<QString>{QStringLiteral("No target"), QStringLiteral("one")}));
    }

    void eventsGoToTheirSession() {
        Peer peer;
        DevToolsSession one(peer.connection, QStringLiteral("S1"), QStringLiteral("T1"));
        DevToolsSession two(peer.connection, QStringLiteral("S2"), QStringLiteral("T2"));
        QSignalSpy oneEvents(&one, &DevToolsSession::event);
        QSignalSpy twoEvents(&two, &DevToolsSession::event);
        QSignalSpy browser(peer.connection, &DevToolsConnection::browserEvent);
        // The first message names session S2; the second has no sessionId and so belongs to the
        // browser as a whole.
        peer.say(
            QByteArray("{\"method\":\"Page.loadEventFired\",\"params\":{},\"sessionId\":\"S2\"}"
                       "\0{\"method\":\"Target.targetCreated\",\"params\":{\"a\":1}}\0"
                       "{\"method\":\"X.y\",\"params\":{},\"sessionId\":\"gone\"}\0",
                       155));
        // The browser event comes after the S2 one in the stream, so once it is counted the
        // session counts can be compared without waiting.
        QTRY_COMPARE(browser.count(), 1);
        QCOMPARE(oneEvents.count(), 0);
        QCOMPARE(twoEvents.count(), 1);
        QCOMPARE(twoEvents.at(0).at(0).toString(), QStringLiteral("Page.loadEventFired"));
        QCOMPARE(browser.at(0).at(0).toString(), QStringLiteral("Target.targetCreated"));
    }

    // Nothing waits for good, and nothing a peer sends is held without bound.
    void failures_data() {
        // Picks the branch in failures(). Words starting with "hangup" share one, and a word it
        // does not know lands in the last, the session's.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("error");
        QTest::newRow("no answer in time") << "timeout"
                                           << "the engine did not answer A.b in time";
        QTest::newRow("reply over the bound") << "oversized"
                                              << "the engine's reply was larger than 64 MB";
        QTest::newRow("engine hangs up") << "hangup"
                                         << "the engine ended";
        // The process's end, seen after the pipe's, names the cause: it closes first.
        QTest::newRow("hang-up whose cause is known") << "hangup named"
                                                      << "the engine was killed";
        QTest::newRow("session's renderer ends") << "renderer"
                                                 << "renderer gone";
        QTest::newRow("session detached") << "session"
                                          << "target closed";
    }
    void failures() {
        QFETCH(QString, how);
        QFETCH(QString, error);
        Peer peer;
        DevToolsSession session(peer.connection, QStringLiteral("S1"), QStringLiteral("T1"));
        QList<DevToolsReply> replies;
        const auto record = [&replies](const DevToolsReply &r) {
            replies.append(r);
        };
        if (how == QLatin1String("timeout")) {
            // The last argument, 50, is the time limit for the answer; the peer writes nothing, so
            // the limit is what ends the command.
            peer.connection->send(QStringLiteral("A.b"), {}, QString(), nullptr, record, 50);
        } else if (how == QLatin1String("oversized")) {
            peer.connection->send(QStringLiteral("A.b"), {}, QString(), nullptr, record);
            const int id = peer.commands().at(0).value(QLatin1String("id")).toInt();
            // Written from another thread while the client reads: the pipe holds little.
            std::thread writer([fd = peer.toClient[1], id] {
                const auto writeAll = [fd](const QByteArray &bytes) {
                    qsizetype at = 0;
                    while (at < bytes.size()) {
                        // A write may take only part of the bytes, so the next one goes on from
                        // where it stopped; an error gives up.
                        const ssize_t n =
                            ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
                        if (n <= 0)
                            return;
                        at += n;
                    }
                };
                writeAll("{\"id\":" + QByteArray::number(id) + ",\"result\":{\"v\":\"");
                const QByteArray filler(1 << 20, 'x');
                // 65 pieces of 1 MiB make 68,157,440 bytes, just over 64 MiB (67,108,864).
                for (int i = 0; i < 65; ++i)
                    writeAll(filler);
                writeAll(QByteArray("\"}}\0", 4));
            });
            QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 30000);
            // The thread and say() write to the same pipe, so it has to be done before the next
            // reply, or their bytes could mix.
            writer.join();
            // The connection is still good afterwards.
            peer.connection->send(QStringLiteral("C.d"), {}, QString(), nullptr, record);
            const QList<QJsonObject> sent = peer.commands();
            peer.say(
                "{\"id\":" + QByteArray::number(sent.last().value(QLatin1String("id")).toInt()) +
                QByteArray(",\"result\":{}}\0", 14));
            QTRY_COMPARE(replies.size(), 2);
            QVERIFY(replies.at(1).ok);
            QCOMPARE(peer.connection->skippedMessages(), 1);
            QCOMPARE(replies.at(0).error, error);
            // This row has one failed and one good reply, which the common checks below do not
            // allow for.
            return;
        } else if (how.startsWith(QLatin1String("hangup"))) {
            if (how == QLatin1String("hangup named"))
                connect(peer.connection, &DevToolsConnection::hungUp, peer.connection, [&peer] {
                    // Closing from within hungUp gives the reason before the client settles on its
                    // own: both commands then fail with "the engine was killed" instead of "the
                    // engine ended".
                    peer.connection->close(QStringLiteral("the engine was killed"));
                });
            peer.connection->send(QStringLiteral("A.b"), {}, QString(), nullptr, record);
            session.send(QStringLiteral("A.c"), {}, nullptr, record);
            peer.hangUp();
        } else if (how == QLatin1String("renderer")) {
            session.send(QStringLiteral("A.b"), {}, nullptr, record);
            // Fails what is waiting but leaves the session open, unlike end().
            session.failWaiting(QStringLiteral("renderer gone"));
            QVERIFY(!session.isEnded());
        } else {
            session.send(QStringLiteral("A.b"), {}, nullptr, record);
            session.end(QStringLiteral("target closed"));
            // Sent after the end, this command must still get its callback, with the same reason,
            // which makes two replies.
            session.send(QStringLiteral("A.c"), {}, nullptr, record);
        }
        // Early enough for the hang-up rows: hangUp() only closes a descriptor, and the event loop
        // has not run since.
        QSignalSpy closed(peer.connection, &DevToolsConnection::closed);
        const int expected =
            how.startsWith(QLatin1String("hangup")) || how == QLatin1String("session") ? 2 : 1;
        QTRY_COMPARE(replies.size(), expected);
        QVERIFY(!replies.at(0).ok);
        QCOMPARE(replies.at(0).error, error);
        if (expected == 2)
            QCOMPARE(replies.at(1).error, error);
        // Once each: nothing more arrives.
        QTest::qWait(150);
        QCOMPARE(replies.size(), expected);
        if (how.startsWith(QLatin1String("hangup"))) {
            QCOMPARE(closed.count(), 1);
            QCOMPARE(closed.at(0).at(0).toString(), error);
            QCOMPARE(session.isEnded(), true);
        }
    }

    // A callback whose context went is not run.
    void goneContext() {
        Peer peer;
        bool ran = false;
        auto *context = new QObject;
        peer.connection->send(QStringLiteral("A.b"), {}, QString(), context,
                              [&ran](const DevToolsReply &) { ran = true; });
        delete context;
        // The reply is written for id 1, taken as the number of a connection's first command, so
        // it has to follow any change in the numbering.
        peer.say(QByteArray("{\"id\":1,\"result\":{}}\0", 21));
        QTest::qWait(50);
        QVERIFY(!ran);
    }
};

// The tests need an event loop but no display.
QTEST_GUILESS_MAIN(DevToolsConnectionTest)
#include "tst_devtoolsconnection.moc"
