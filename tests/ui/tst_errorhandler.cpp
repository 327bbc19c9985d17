#include "ui/errorhandler.h"

#include <QLoggingCategory>
#include <QtTest>

#include <stdexcept>

namespace {

QStringList g_logged;

void keep(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (qstrcmp(context.category, "vantorel.errors") == 0)
        g_logged.append(message);
}

struct SaveButton final {
    void clicked() {
        ErrorHandler::run([] { throw std::runtime_error("disk full"); });
    }
};

} // namespace

// The error boundary drops what a handler throws, ends the program once closing was agreed, and
// names the failed handler in a debug log that is off unless a developer turns it on.
class ErrorHandlerTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        g_logged.clear();
        m_previous = qInstallMessageHandler(keep);
    }
    void cleanup() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        ErrorHandler::setClosingProbe({});
        ErrorHandler::setTerminator({});
    }

    void silentByDefault() {
        SaveButton().clicked();
        QCOMPARE(g_logged, QStringList());
    }

    void namesTheHandlerWhenAskedFor_data() {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("terminations");
        QTest::newRow("at work") << false << QStringLiteral("failed, dropped:") << 0;
        QTest::newRow("closing") << true << QStringLiteral("failed while closing, ending:") << 1;
    }
    void namesTheHandlerWhenAskedFor() {
        QFETCH(bool, closing);
        QFETCH(QString, verdict);
        QFETCH(int, terminations);
        int ended = 0;
        ErrorHandler::setClosingProbe([closing] { return closing; });
        ErrorHandler::setTerminator([&ended] { ++ended; });
        QLoggingCategory::setFilterRules(QStringLiteral("vantorel.errors.debug=true"));
        SaveButton().clicked();
        QCOMPARE(ended, terminations);
        QCOMPARE(g_logged.size(), 1);
        const QString line = g_logged.constFirst();
        QVERIFY2(line.startsWith(verdict), qPrintable(line));
        // The handler's type carries the function it was written in.
        QVERIFY2(line.contains(QLatin1String("SaveButton::clicked")), qPrintable(line));
        QVERIFY2(line.endsWith(QLatin1String("- disk full")), qPrintable(line));
    }

    void guardedSlotsAreNamedToo() {
        QLoggingCategory::setFilterRules(QStringLiteral("vantorel.errors.debug=true"));
        QObject sender;
        connect(&sender, &QObject::objectNameChanged, &sender,
                ErrorHandler::guarded([] { throw 42; }));
        sender.setObjectName(QStringLiteral("x"));
        QCOMPARE(g_logged.size(), 1);
        QVERIFY2(g_logged.constFirst().contains(QLatin1String("guardedSlotsAreNamedToo")),
                 qPrintable(g_logged.constFirst()));
        QVERIFY2(g_logged.constFirst().endsWith(QLatin1String("(not a std::exception)")),
                 qPrintable(g_logged.constFirst()));
    }

private:
    QtMessageHandler m_previous = nullptr;
};

QTEST_GUILESS_MAIN(ErrorHandlerTest)
#include "tst_errorhandler.moc"
