#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// The help file built beside the program: every page of help/ is in it, byte for byte, with a
// table of contents and an index, and no page links to a page the file lacks.
class HelpChmTest final : public QObject {
    Q_OBJECT
private:
    QStringList m_listing; // the archive's entries, one name per line

    static QByteArray chmls(const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral(VANTOREL_CHMLS), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {};
        return p.readAllStandardOutput();
    }
    static QStringList pages() {
        return QDir(QStringLiteral(VANTOREL_HELP_SOURCE))
            .entryList({QStringLiteral("*.html")}, QDir::Files);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFile::exists(QStringLiteral(VANTOREL_HELP_CHM)), VANTOREL_HELP_CHM);
        const QByteArray out = chmls({QStringLiteral("-n"), QStringLiteral("-p"),
                                      QStringLiteral("list"), QStringLiteral(VANTOREL_HELP_CHM)});
        for (const QByteArray &line : out.split('\n'))
            m_listing << QString::fromUtf8(line.trimmed());
        QVERIFY(pages().size() >= 8);
    }

    void pageInArchive_data() {
        QTest::addColumn<QString>("page");
        for (const QString &page : pages())
            QTest::newRow(qPrintable(page)) << page;
    }
    void pageInArchive() {
        QFETCH(QString, page);
        QVERIFY2(m_listing.contains(QLatin1Char('/') + page),
                 qPrintable(m_listing.join(QLatin1Char(' '))));

        QTemporaryDir dir;
        const QString out = dir.filePath(page);
        chmls({QStringLiteral("extract"), QStringLiteral(VANTOREL_HELP_CHM),
               QLatin1Char('/') + page, out});
        QFile extracted(out);
        QFile source(QStringLiteral(VANTOREL_HELP_SOURCE) + QLatin1Char('/') + page);
        QVERIFY(extracted.open(QIODevice::ReadOnly));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray html = source.readAll();
        QCOMPARE(extracted.readAll(), html);

        // Links between pages, style sheets and pictures stay inside the file.
        static const QRegularExpression href(
            QStringLiteral("(?:href|src)=\"([^\"#:]+)(#[^\"]*)?\""));
        for (auto it = href.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(m_listing.contains(QLatin1Char('/') + target),
                     qPrintable(page + QStringLiteral(" -> ") + target));
        }
    }

    void contentsAndIndex() {
        QTemporaryDir dir;
        const QString toc = dir.filePath(QStringLiteral("toc.txt"));
        const QString index = dir.filePath(QStringLiteral("index.txt"));
        chmls({QStringLiteral("extracttoc"), QStringLiteral(VANTOREL_HELP_CHM), toc});
        chmls({QStringLiteral("extractindex"), QStringLiteral(VANTOREL_HELP_CHM), index});
        QFile tocFile(toc);
        QFile indexFile(index);
        QVERIFY(tocFile.open(QIODevice::ReadOnly));
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        const QByteArray tocText = tocFile.readAll();
        // Every page has its entry in the table of contents.
        for (const QString &page : pages())
            QVERIFY2(tocText.contains(page.toUtf8()), qPrintable(page));
        QVERIFY(indexFile.readAll().contains("HTTP log"));
    }
};

QTEST_GUILESS_MAIN(HelpChmTest)

#include "tst_helpchm.moc"
