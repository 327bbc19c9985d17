/*
 * Checks how command-line arguments become a CliArguments value, calling CommandLine directly
 * without starting the program. The tables pair an argument list with its outcome: a command to
 * run with its address, time bound and options, a usage error with its exact reason, or a request
 * for help or the version. words() builds most of the lists and flat() turns the options read into
 * a list that can be compared. The conversion of seconds is also tested alone, and the last tests
 * hold the help text against the terminal width, the synopsis, the manual page and the completion
 * script.
 */
#include "cli/commandline.h"

#include <QtTest>

namespace {

using Action = CliArguments::Action;
using Command = CliArguments::Command;

// Arguments split at blanks; tables that need a blank or an empty argument spell the list out.
QByteArrayList words(const QByteArray &line) {
    // An empty line gives one empty argument, not an empty list, which is why the row for no
    // arguments uses QByteArrayList{} instead.
    return line.split(' ');
}

// The options read, as "name=value" per value and "name" for a flag, by name.
QByteArrayList flat(const CliArguments &args) {
    QByteArrayList out;
    // The options come in order of their names, not as given, so expected lists are written in
    // name order; the values of a repeated option keep their order from the command line.
    for (auto option = args.options.cbegin(); option != args.options.cend(); ++option) {
        // A flag is stored as a name with no values, so it appears once here even when it was
        // given twice.
        if (option->isEmpty())
            out.append(option.key());
        for (const QByteArray &value : *option)
            out.append(option.key() + '=' + value);
    }
    return out;
}

} // namespace

class CliOptionsTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Command lines that run: the command, its address, its time bound and the options read.
    void runs_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QByteArrayList>("options");
        const QByteArrayList none;
        QTest::newRow("http default bound")
            << words("http u") << Command::Http << QByteArray("u") << 30000 << none;
        QTest::newRow("page default bound")
            << words("page u --out d") << Command::Page << QByteArray("u") << 60000
            << QByteArrayList{"--out=d"};
        // The same timeout rule for both commands.
        for (const char *command : {"http", "page"}) {
            // Comparing with a QByteArray compares the text and not the pointers. The page command
            // needs --out to run at all, so its lines get one added, with a leading blank to join
            // it on.
            const QByteArray page = command == QByteArray("page") ? " --out d" : "";
            const Command which = page.isEmpty() ? Command::Http : Command::Page;
            const QByteArrayList out = page.isEmpty() ? none : QByteArrayList{"--out=d"};
            // A bound of 0 is accepted and stays 0 ms, whereas --link-timeout refuses it further
            // down.
            for (const auto &[seconds, ms] : {std::pair{"1.5", 1500}, {"0", 0}, {"45", 45000}}) {
                QTest::addRow("%s --timeout %s", command, seconds)
                    << words(QByteArray(command + (" u --timeout " + QByteArray(seconds)) + page))
                    << which << QByteArray("u") << ms
                    << out + QByteArrayList{"--timeout=" + QByteArray(seconds)};
            }
            QTest::addRow("%s --timeout=0.25", command)
                << words(QByteArray(command + QByteArray(" u --timeout=0.25") + page)) << which
                << QByteArray("u") << 250 << out + QByteArrayList{"--timeout=0.25"};
        }
        // The address may stand between options, and both --cacert values are kept, a before b.
        QTest::newRow("http, every option, any order")
            << words("http --insecure --cacert a --timeout 0.5 u --document doc --har h --cacert b")
            << Command::Http << QByteArray("u") << 500
            << QByteArrayList{"--cacert=a", "--cacert=b", "--document=doc",
                              "--har=h",    "--insecure", "--timeout=0.5"};
        QTest::newRow("page, every option, any order")
            << words("page --check-links --out d u --timeout 2") << Command::Page << QByteArray("u")
            << 2000 << QByteArrayList{"--check-links", "--out=d", "--timeout=2"};
        // Repeating a flag is harmless, while repeating --timeout, --out or --document is a usage
        // error.
        QTest::newRow("a flag given twice")
            << words("http u --insecure --insecure") << Command::Http << QByteArray("u") << 30000
            << QByteArrayList{"--insecure"};
        // Blanks, the byte 0xff and the text "%00" have to come through unchanged: reading neither
        // trims, decodes nor re-encodes the address.
        QTest::newRow("address byte for byte")
            << QByteArrayList{"http", " a b\xff%00\t"} << Command::Http
            << QByteArray(" a b\xff%00\t") << 30000 << none;
        QTest::newRow("address after --") << words("http -- -weird-host") << Command::Http
                                          << QByteArray("-weird-host") << 30000 << none;
        // What follows "--" is an address even if it spells a known option, so the action stays
        // Run.
        QTest::newRow("options before --, --help after it")
            << words("page --out d --timeout 5 -- --help") << Command::Page << QByteArray("--help")
            << 5000 << QByteArrayList{"--out=d", "--timeout=5"};
        // A separate value is refused only when it begins with two dashes, as in "--timeout
        // --help" among the usage errors; "-x" passes.
        QTest::newRow("a value may start with one dash")
            << words("http u --document -x") << Command::Http << QByteArray("u") << 30000
            << QByteArrayList{"--document=-x"};
        // Writing the value after "=" lifts the limit on leading dashes. The first "=" ends the
        // name, so the value here is "--d=e".
        QTest::newRow("a value after = is taken whole")
            << words("page u --out=--d=e") << Command::Page << QByteArray("u") << 60000
            << QByteArrayList{"--out=--d=e"};
    }
    void runs() {
        QFETCH(QByteArrayList, args);
        QFETCH(Command, command);
        QFETCH(QByteArray, address);
        QFETCH(int, timeoutMs);
        QFETCH(QByteArrayList, options);
        const CliArguments read = CommandLine::read(args);
        // Comparing the reason first makes an unexpected refusal print its explanation, not just a
        // differing action.
        QCOMPARE(read.reason, QByteArray());
        QCOMPARE(read.action, Action::Run);
        QCOMPARE(read.command, command);
        QCOMPARE(read.address, address);
        QCOMPARE(read.timeoutMs, timeoutMs);
        QCOMPARE(flat(read), options);
    }

    // Each usage error with its one-line reason; the first fault met is the one reported.
    void usageErrors_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("nothing") << QByteArrayList{} << QByteArray("no command given");
        QTest::newRow("unknown command")
            << words("fetch u") << QByteArray("unknown command 'fetch'");
        // Options are known only once a command is read, so the reason carries no "for http" at
        // its end.
        QTest::newRow("option before the command")
            << words("--timeout 5 http u") << QByteArray("unknown option '--timeout'");
        for (const char *base : {"http u", "page u --out d"}) {
            // Both command names are four letters long; a base with a longer name would be cut
            // short here.
            const QByteArray command = QByteArray(base).left(4);
            // The base alone is a valid line, so the extra text is the one fault in it.
            const auto row = [base](const char *extra) {
                return words(QByteArray(base + QByteArray(" ") + extra));
            };
            const QByteArray notSeconds =
                "--timeout takes a whole number or a decimal of seconds from 0 to 2000000, not ";
            // The single dash lets "-1" be taken as the value, so the complaint is about the
            // number and not about a missing value.
            QTest::addRow("%s --timeout -1", base) << row("--timeout -1") << notSeconds + "'-1'";
            QTest::addRow("%s --timeout abc", base) << row("--timeout abc") << notSeconds + "'abc'";
            QTest::addRow("%s --timeout without value", base)
                << row("--timeout") << QByteArray("--timeout needs a value (SECONDS)");
            QTest::addRow("%s --timeout before an option", base)
                << row("--timeout --help") << QByteArray("--timeout needs a value (SECONDS)");
            QTest::addRow("%s --timeout given twice", base)
                << row("--timeout 1 --timeout 1") << QByteArray("--timeout is given twice");
            QTest::addRow("%s unknown option", base)
                << row("--bogus") << "unknown option '--bogus' for " + command;
            // For page the --out is missing here as well, but the unknown option is met first;
            // missing parts are reported only after the arguments have been read.
            QTest::addRow("%s -x where the address goes", base)
                << words(command + " -x") << "unknown option '-x' for " + command;
            QTest::addRow("%s lone dash", base)
                << words(command + " -") << "unknown option '-' for " + command;
            QTest::addRow("%s second address", base)
                << row("v") << QByteArray("unexpected argument 'v'");
            QTest::addRow("%s second address after --", base)
                << row("-- --timeout") << QByteArray("unexpected argument '--timeout'");
            // Removing " u" leaves "http" and "page --out d", so the address is the only thing
            // lacking.
            QTest::addRow("%s no address", base)
                << words(QByteArray(base).replace(" u", "")) << command + " needs a URL";
            // Arguments are read from left to right, so the bad value is reported before --help is
            // reached; with --help first, the answer would be the help.
            QTest::addRow("%s error before --help", base)
                << row("--timeout x --help") << notSeconds + "'x'";
        }
        QTest::newRow("page option to http")
            << words("http u --out d") << QByteArray("unknown option '--out' for http");
        QTest::newRow("http option to page") << words("page u --out d --insecure")
                                             << QByteArray("unknown option '--insecure' for page");
        // An address made of blanks alone counts as empty, although blanks around other text are
        // kept.
        QTest::newRow("blank address")
            << QByteArrayList{"http", " \t"} << QByteArray("the URL is empty");
        QTest::newRow("page without --out")
            << words("page u") << QByteArray("page needs --out DIR");
        QTest::newRow("--out given twice")
            << words("page u --out a --out a") << QByteArray("--out is given twice");
        QTest::newRow("--document given twice")
            << words("http u --document a --document b") << QByteArray("--document is given twice");
        QTest::newRow("empty value")
            << QByteArrayList{"http", "u", "--har", ""} << QByteArray("--har needs a value (FILE)");
        QTest::newRow("empty value after =")
            << words("page u --out=") << QByteArray("--out needs a value (DIR)");
        // A link check without a wait is no check: 0 is no "no bound" here.
        for (const char *seconds : {"0", "-1", "x"})
            QTest::addRow("--link-timeout %s", seconds)
                << words(QByteArray("page u --out d --check-links --link-timeout ") + seconds)
                << "--link-timeout takes a whole number or a decimal of seconds above 0 up to "
                   "2000000, not '" +
                       QByteArray(seconds) + '\'';
        QTest::newRow("flag with a value")
            << words("http u --insecure=yes") << QByteArray("--insecure takes no value");
    }
    void usageErrors() {
        QFETCH(QByteArrayList, args);
        QFETCH(QByteArray, reason);
        const CliArguments read = CommandLine::read(args);
        QCOMPARE(read.reason, reason);
        QCOMPARE(read.action, Action::Usage);
    }

    // Help and the version, before a command or among its options.
    void answers_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<Action>("action");
        QTest::addColumn<Command>("command");
        QTest::newRow("--help") << words("--help") << Action::Help << Command::None;
        QTest::newRow("-h") << words("-h") << Action::Help << Command::None;
        // Reading stops at the first request for help, so the unknown option after it is not
        // reported.
        QTest::newRow("--help, the rest unread")
            << words("--help --bogus") << Action::Help << Command::None;
        QTest::newRow("--version") << words("--version") << Action::Version << Command::None;
        // Help needs no address, but the command already read is still recorded.
        QTest::newRow("http --help") << words("http --help") << Action::Help << Command::Http;
        QTest::newRow("page --help") << words("page --help") << Action::Help << Command::Page;
        QTest::newRow("page -h among options")
            << words("page u --out d -h --bogus") << Action::Help << Command::Page;
        QTest::newRow("http --version")
            << words("http --version") << Action::Version << Command::Http;
        QTest::newRow("page --version")
            << words("page --version") << Action::Version << Command::Page;
    }
    void answers() {
        QFETCH(QByteArrayList, args);
        QFETCH(Action, action);
        QFETCH(Command, command);
        const CliArguments read = CommandLine::read(args);
        QCOMPARE(read.action, action);
        QCOMPARE(read.command, command);
    }

    // The one rule for --timeout's value; -1 for a text that is refused.
    void timeoutMilliseconds_data() {
        QTest::addColumn<QByteArray>("seconds");
        QTest::addColumn<int>("ms");
        // The bounds come from the result being an int: 2000000 seconds are 2000000000 ms, just
        // within 32 bits. A fraction of a millisecond is rounded up, so 0.0004 gives 1 and not 0,
        // and one millisecond over the limit is refused. Digits may be missing on one side of the
        // point but not on both. Signs, exponents, hexadecimal, inf and nan are refused, though
        // common number parsers take them.
        const std::pair<const char *, int> cases[] = {
            {"0", 0},
            {"0.0", 0},
            {"30", 30000},
            {"1.5", 1500},
            {".5", 500},
            {"5.", 5000},
            {"007", 7000},
            {"0.0004", 1},
            {"2000000", 2000000000},
            {"2000000.0", 2000000000},
            {"2000000.001", -1},
            {"9999999999", -1},
            {"-1", -1},
            {"+1", -1},
            {"abc", -1},
            {"", -1},
            {".", -1},
            {"1.2.3", -1},
            {"1e3", -1},
            {" 5", -1},
            {"5 ", -1},
            {"0x10", -1},
            {"inf", -1},
            {"nan", -1},
            {"1,5", -1},
        };
        // The quotes in the row name make the empty text and the blanks in " 5" and "5 " visible
        // in the test output.
        for (const auto &[seconds, ms] : cases)
            QTest::addRow("'%s'", seconds) << QByteArray(seconds) << ms;
    }
    void timeoutMilliseconds() {
        QFETCH(QByteArray, seconds);
        QFETCH(int, ms);
        // Negative input is refused, so -1 cannot be a real result and can stand for the empty
        // optional.
        QCOMPARE(CommandLine::timeoutMilliseconds(seconds).value_or(-1), ms);
    }

    // Help fits a terminal of 80 columns; usage errors print its synopsis.
    void textsFitTheTerminal() {
        // size() counts bytes, which equals columns as long as the help is plain ASCII.
        for (const QByteArray &line : CommandLine::help().split('\n'))
            QVERIFY2(line.size() <= 80, line.constData());
        QVERIFY(CommandLine::help().startsWith(CommandLine::usage() + '\n'));
    }

    // Every option the help names is described in the manual page and offered by the completion.
    void optionsDocumented_data() {
        QTest::addColumn<QByteArray>("option");
        // The lookbehind keeps a match from starting inside a word or a longer option, and the
        // inner hyphens allowed after "--" keep names such as --link-timeout whole.
        QRegularExpression name(QStringLiteral("(?<![\\w-])(--[a-z-]+|-h|-H)\\b"));
        QSet<QString> seen;
        for (const QRegularExpressionMatch &m :
             name.globalMatch(QString::fromLatin1(CommandLine::help()))) {
            // The help may name an option several times; the set gives each one a single row.
            if (!seen.contains(m.captured(1))) {
                seen.insert(m.captured(1));
                QTest::newRow(qPrintable(m.captured(1))) << m.captured(1).toLatin1();
            }
        }
        // Guards the scan itself: a pattern that stopped at the inner hyphen would find "--check",
        // and the rows would no longer stand for the real options.
        QVERIFY(seen.contains(QStringLiteral("--check-links")));
    }
    void optionsDocumented() {
        QFETCH(QByteArray, option);
        QFile man(QStringLiteral(VANTOREL_CLI_SOURCE "/vantorel-cli.1"));
        QFile completion(QStringLiteral(VANTOREL_CLI_SOURCE "/vantorel-cli.bash"));
        QVERIFY(man.open(QIODevice::ReadOnly) && completion.open(QIODevice::ReadOnly));
        // The manual page source writes each hyphen as a backslash and a hyphen, so "--har" is
        // searched for as "\-\-har"; the completion script holds the plain spelling.
        QVERIFY(man.readAll().contains(QByteArray(option).replace("-", "\\-")));
        QVERIFY(completion.readAll().contains(option));
    }
};

// No application object is made, so a test added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(CliOptionsTest)
#include "tst_clioptions.moc"
