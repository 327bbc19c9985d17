#include "text/edithistory.h"

#include <QTest>

class TestEditHistory final : public QObject {
    Q_OBJECT

    static EditHistory::Change insertion(qsizetype at, const QByteArray &bytes,
                                         bool typing = false) {
        EditHistory::Change change;
        change.edits.append({true, at, bytes});
        change.typing = typing;
        return change;
    }

private Q_SLOTS:
    void oldestChangeDroppedAtLimit() {
        EditHistory history(4);
        for (int i = 0; i < 6; ++i)
            history.record(insertion(i, QByteArray(1, char('a' + i))));
        QCOMPARE(history.undoCount(), 4);
        QByteArray undone;
        while (history.canUndo())
            undone += history.takeUndo().edits.constFirst().bytes;
        QCOMPARE(undone, QByteArrayLiteral("fedc"));
        QCOMPARE(history.redoCount(), 4);
        QCOMPARE(history.takeRedo().edits.constFirst().bytes, QByteArrayLiteral("c"));
    }

    void newChangeEmptiesRedo() {
        EditHistory history;
        history.record(insertion(0, "a"));
        history.record(insertion(1, "b"));
        history.takeUndo();
        QVERIFY(history.canRedo());
        history.record(insertion(1, "c"));
        QVERIFY(!history.canRedo());
        QCOMPARE(history.undoCount(), 2);
    }

    void typingJoins_data() {
        QTest::addColumn<bool>("secondTyped");
        QTest::addColumn<qsizetype>("secondAt");
        QTest::addColumn<bool>("breakBetween");
        QTest::addColumn<int>("changes");
        QTest::newRow("right behind") << true << qsizetype(1) << false << 1;
        QTest::newRow("elsewhere") << true << qsizetype(0) << false << 2;
        QTest::newRow("not typed") << false << qsizetype(1) << false << 2;
        QTest::newRow("caret keys between") << true << qsizetype(1) << true << 2;
    }
    void typingJoins() {
        QFETCH(bool, secondTyped);
        QFETCH(qsizetype, secondAt);
        QFETCH(bool, breakBetween);
        QFETCH(int, changes);
        EditHistory history;
        history.record(insertion(0, "a", true));
        if (breakBetween)
            history.breakTyping();
        history.record(insertion(secondAt, "b", secondTyped));
        QCOMPARE(history.undoCount(), changes);
    }
};

QTEST_APPLESS_MAIN(TestEditHistory)
#include "tst_edithistory.moc"
