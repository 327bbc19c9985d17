/*
 * Feeds command lines to the bash completion script in a real bash process and compares the offers
 * with an expected list. Each row of complete_data() holds the words of one line, and complete()
 * hands them to bash, which sets the completion variables, calls the function and prints COMPREPLY
 * one entry per line. The offers are sorted before the comparison, so every expected list has to
 * be in sorted order while the script may answer in its own.
 */
#include "http/requestprofiles.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// The bash completion, run by bash as readline would run it: the words of the line so far, the
// last one being completed, in a folder holding two files and a folder.
class CliCompletionTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void complete_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        const auto line = [](const QByteArray &text) {
            // "|" separates the words, so a word may be empty.
            return QString::fromLatin1(text).split(QLatin1Char('|'));
        };
        const QStringList none;
        const QStringList httpOptions{QStringLiteral("--as"),         QStringLiteral("--cacert"),
                                      QStringLiteral("--compare"),    QStringLiteral("--decoded"),
                                      QStringLiteral("--document"),   QStringLiteral("--har"),
                                      QStringLiteral("--help"),       QStringLiteral("--insecure"),
                                      QStringLiteral("--method"),     QStringLiteral("--timeout"),
                                      QStringLiteral("--user-agent"), QStringLiteral("--version")};
        // The blank in "two words.txt" matters: a completion that splits names at blanks would
        // offer "two" and "words.txt" and fail the rows using this list.
        const QStringList everyName{QStringLiteral("ca.pem"), QStringLiteral("folder"),
                                    QStringLiteral("two words.txt")};
        const QStringList folders{QStringLiteral("folder")};
        // The trailing "|" yields an empty last word, so this is the line after a blank, with
        // nothing typed yet of the command.
        QTest::newRow("commands") << line("vantorel-cli|")
                                  << QStringList{QStringLiteral("--help"),
                                                 QStringLiteral("--version"), QStringLiteral("-h"),
                                                 QStringLiteral("http"), QStringLiteral("page")};
        QTest::newRow("a command begun")
            << line("vantorel-cli|pa") << QStringList{QStringLiteral("page")};
        QTest::newRow("http options") << line("vantorel-cli|http|u|--") << httpOptions;
        QTest::newRow("given once, offered no more")
            << line("vantorel-cli|page|--out|d|u|--check-links|--")
            << QStringList{QStringLiteral("--chromium"), QStringLiteral("--help"),
                           QStringLiteral("--link-timeout"), QStringLiteral("--timeout"),
                           QStringLiteral("--version")};
        // Unlike the options in the row above, --cacert may be repeated, so it is still offered
        // after one use.
        QTest::newRow("--cacert again") << line("vantorel-cli|http|u|--cacert|ca.pem|--ca")
                                        << QStringList{QStringLiteral("--cacert")};
        for (const char *option : {"--document", "--har", "--cacert"})
            QTest::addRow("%s takes a file", option)
                << line(QByteArray("vantorel-cli|http|u|") + option + '|') << everyName;
        // The completion offers the profiles the program lists, no more and no fewer.
        QStringList profiles;
        for (const QByteArray &name : RequestProfiles::commandLineNames())
            profiles.append(QString::fromLatin1(name));
        // The program's own order of the names need not be alphabetical, but complete() compares
        // against sorted offers.
        profiles.sort();
        QTest::newRow("--as takes a profile") << line("vantorel-cli|http|u|--as|") << profiles;
        QTest::newRow("--method") << line("vantorel-cli|http|u|--method|H")
                                  << QStringList{QStringLiteral("HEAD")};
        QTest::newRow("-H again, no guess for its value")
            << line("vantorel-cli|http|u|-H|a: b|-H|") << none;
        QTest::newRow("a name begun")
            << line("vantorel-cli|http|u|--har|t") << QStringList{QStringLiteral("two words.txt")};
        QTest::newRow("--out takes a folder") << line("vantorel-cli|page|u|--out|") << folders;
        // Bash breaks words at "=" by default, so "--out=f" arrives as the three words "--out",
        // "=" and "f"; these rows pass them split that way.
        QTest::newRow("--out=") << line("vantorel-cli|page|u|--out|=") << folders;
        QTest::newRow("--out=f") << line("vantorel-cli|page|u|--out|=|f") << folders;
        QTest::newRow("--document=") << line("vantorel-cli|http|u|--document|=") << everyName;
        QTest::newRow("no guess for seconds") << line("vantorel-cli|page|u|--timeout|") << none;
        QTest::newRow("the address") << line("vantorel-cli|http|") << none;
        QTest::newRow("after --, no options") << line("vantorel-cli|http|--|--") << none;
        // After "--" the word "--document" is an address, so it must not bring up file names for
        // the word that follows.
        QTest::newRow("after --, no files") << line("vantorel-cli|http|--|--document|") << none;
        QTest::newRow("unknown command") << line("vantorel-cli|get|--") << none;
    }
    void complete() {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        QProcess bash;
        // File names are completed relative to the working directory, so everyName and folders
        // depend on what this folder holds.
        bash.setWorkingDirectory(QStringLiteral(VANTOREL_TEST_DATA "/cli/files"));
        QSignalSpy finished(&bash, &QProcess::finished);
        // With -c, the first argument after the command text becomes $0, here the script to
        // source, and the words become "$@". COMP_CWORD is the index of the last word: for
        // "vantorel-cli|pa" $# is 2 and the index 1.
        bash.start(QStringLiteral("bash"),
                   QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                               QStringLiteral("-c"),
                               QStringLiteral("source \"$0\" && COMP_WORDS=(\"$@\") && "
                                              "COMP_CWORD=$(($# - 1)); _vantorel_cli; "
                                              "printf '%s\\n' \"${COMPREPLY[@]}\""),
                               QStringLiteral(VANTOREL_CLI_COMPLETION)} +
                       words);
        QVERIFY(finished.wait(20000));
        // The exit code is that of the final printf, so a failure to source the script or an error
        // inside the function shows up here and not in the code.
        QCOMPARE(bash.readAllStandardError(), QByteArray());
        QCOMPARE(bash.exitCode(), 0);
        // For an empty COMPREPLY printf still prints one empty line; skipping empty parts turns
        // that into the empty list the rows without offers expect.
        QStringList offered = QString::fromLocal8Bit(bash.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        offered.sort();
        QCOMPARE(offered, expected);
    }
};

// QProcess and the spy's wait() need an event loop, which the core application made here provides.
QTEST_GUILESS_MAIN(CliCompletionTest)
#include "tst_clicompletion.moc"
