/*
 * Turns raw arguments into a CliArguments and writes the help, version and error texts, with
 * parsing and texts driven by the same constant option tables. read() settles the first argument
 * and hands the rest to readCommand(), which walks them once, checks each option against its rule
 * and returns at the first fault. The outcome travels as plain data: a Run result is for the
 * caller to carry out, while Help, Version and Usage results go to answer(), which prints them and
 * yields the exit status. usage() and help() loop over the tables too, so a row added there is
 * parsed and documented together.
 */
#include "commandline.h"

#include "http/requestprofiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int exitHelp = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr qsizetype lineWidth = 80;

// One row of an option table. The rows below are filled by position, so the order of these fields
// matters, and the order of the rows is the order in the synopsis and the help.
struct OptionRule final {
    const char *name;
    // nullptr for a flag.
    const char *valueName;
    // The command does not run without it.
    bool required;
    // May be given more than once; the values are kept in order.
    bool repeatable;
    const char *help;
};

// A command with its options as the half-open range from begin to end. The pointers lead into the
// static tables below, so copying a rule copies no rows.
struct CommandRule final {
    const char *name;
    CliArguments::Command command;
    int defaultTimeoutSeconds;
    const OptionRule *begin;
    const OptionRule *end;
};

constexpr OptionRule httpOptions[] = {
    {"--document", "FILE", false, false, "write the raw document into FILE"},
    {"--decoded", "FILE", false, false, "write the body into FILE, its codings undone"},
    {"--timeout", "SECONDS", false, false, "fail when nothing arrives for SECONDS"},
    {"--har", "FILE", false, false, "also write the fetch as an HTTP Archive (HAR 1.2)"},
    {"--cacert", "FILE", false, true, "trust the CAs in this PEM file, not the system's"},
    {"--insecure", nullptr, false, false, "go on past a certificate that does not verify"},
    {"--as", "PROFILE", false, false, "ask as %PROFILES%"},
    {"--method", "METHOD", false, false, "GET (default) or HEAD; HTTP/1.1 requests only"},
    {"-H", "'NAME: VALUE'", false, true, "add a header line to an HTTP/1.1 request"},
    {"--user-agent", "TEXT", false, false, "send TEXT as the User-Agent (HTTP/1.1)"},
    {"--compare", "A,B", false, false, "fetch as profiles A and B and compare (browser,crawler)"},
};

constexpr OptionRule pageOptions[] = {
    {"--out", "DIR", true, false, "write the files into DIR, created if missing"},
    {"--timeout", "SECONDS", false, false, "fail if the page is not loaded within SECONDS"},
    {"--check-links", nullptr, false, false, "also check the links and write link-check.tsv"},
    {"--link-timeout", "SECONDS", false, false, "each link request's time limit (default 15)"},
    {"--chromium", "PATH", false, false, "run this Chromium-based browser as the engine"},
};

// The default bounds: http's is an idle time (nothing received for so long), page's covers the
// whole load with its scripts and pictures, so it is the longer.
const CommandRule commands[] = {
    {"http", CliArguments::Command::Http, 30, std::begin(httpOptions), std::end(httpOptions)},
    {"page", CliArguments::Command::Page, 60, std::begin(pageOptions), std::end(pageOptions)},
};

bool isHelp(const QByteArray &arg) {
    return arg == "--help" || arg == "-h";
}
bool isVersion(const QByteArray &arg) {
    return arg == "--version";
}

// Makes a result that runs nothing. answer() does not look at the command, so "http --help" prints
// the same text as "--help".
CliArguments only(CliArguments::Action action, CliArguments::Command command) {
    CliArguments args;
    args.action = action;
    args.command = command;
    return args;
}

// Relies on CliArguments starting out with the action Usage: setting the reason is enough to make
// it an error. Whatever was read before the fault is dropped.
CliArguments usageError(const QByteArray &reason) {
    CliArguments args;
    args.reason = reason;
    return args;
}

QByteArray quoted(const QByteArray &arg) {
    return '\'' + arg + '\'';
}

// Compares whole names, so a shortened "--time" is not taken for "--timeout". Returns nullptr when
// the command has no such option, even if the other command does.
const OptionRule *findOption(const CommandRule &command, const QByteArray &name) {
    const OptionRule *found = std::find_if(command.begin, command.end,
                                           [&name](const OptionRule &o) { return name == o.name; });
    return found == command.end ? nullptr : found;
}

CliArguments readCommand(const CommandRule &command, const QList<QByteArray> &args) {
    CliArguments read;
    read.command = command.command;
    // Set before the loop so that --timeout can overwrite it: without the option http keeps 30 *
    // 1000 = 30000, while an explicit 0 stays 0.
    read.timeoutMs = command.defaultTimeoutSeconds * 1000;
    // A flag of its own rather than a test for an empty address, so that an argument '' counts as
    // the address and is reported as an empty URL, not as a missing one.
    bool haveAddress = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray &arg = args.at(i);
        if (optionsEnded || !arg.startsWith('-')) {
            if (haveAddress)
                return usageError("unexpected argument " + quoted(arg));
            read.address = arg;
            haveAddress = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Takes effect when the loop reaches it: "http --help --bogus" gives the help, "http
        // --bogus --help" the error for --bogus.
        if (isHelp(arg))
            return only(CliArguments::Action::Help, command.command);
        if (isVersion(arg))
            return only(CliArguments::Action::Version, command.command);
        // The "=" form is for names with two dashes. "-H=x" is looked up whole and is therefore
        // unknown, and an "=" inside a header passed after -H is never searched for.
        const qsizetype equals = arg.startsWith("--") ? arg.indexOf('=') : -1;
        const QByteArray name = equals < 0 ? arg : arg.left(equals);
        const OptionRule *option = findOption(command, name);
        if (!option)
            return usageError("unknown option " + quoted(name) + " for " + command.name);
        if (!option->valueName) {
            if (equals >= 0)
                return usageError(name + " takes no value");
            // The empty list makes has() true for the flag. Giving a flag twice stores the same
            // entry again and is no error.
            read.options.insert(name, {});
            continue;
        }
        QByteArray value;
        if (equals >= 0) {
            value = arg.mid(equals + 1);
        } else if (i + 1 < args.size() && !args.at(i + 1).startsWith("--")) {
            // Steps past the value so that the loop does not read it again as an address or
            // option. A value may start with one dash, but one starting with "--" must use the "="
            // form; otherwise the option counts as having none.
            value = args.at(++i);
        }
        // Refuses "--har=" as well as "--har ''", so an empty result from CliArguments::value()
        // can stand for an option that was not given.
        if (value.isEmpty())
            return usageError(name + " needs a value (" + option->valueName + ')');
        if (read.options.contains(name) && !option->repeatable)
            return usageError(name + " is given twice");
        // The names must be checked here: the http command later dereferences what
        // RequestProfiles::fromName() returns for them without testing it.
        const QList<QByteArray> profiles = RequestProfiles::commandLineNames();
        if (name == "--as" && !profiles.contains(value))
            return usageError("--as takes " + RequestProfiles::commandLineNamesText("or") +
                              ", not " + quoted(value));
        if (name == "--compare") {
            const QList<QByteArray> pair = value.split(',');
            // Exactly two parts, as the comparison reads sides 0 and 1: "browser" gives one part
            // and "browser,crawler," three, so both are refused.
            if (pair.size() != 2 || !profiles.contains(pair.at(0)) ||
                !profiles.contains(pair.at(1)))
                return usageError("--compare takes two of " +
                                  RequestProfiles::commandLineNamesText("and") +
                                  ", as browser,crawler, not " + quoted(value));
        }
        // Checked here but kept as text in the options; timeoutMs belongs to --timeout. Zero,
        // which means no bound there, is refused for a link.
        if (name == "--link-timeout") {
            const std::optional<int> ms = CommandLine::timeoutMilliseconds(value);
            if (!ms || *ms == 0)
                return usageError("--link-timeout takes a whole number or a decimal of seconds "
                                  "above 0 up to " +
                                  QByteArray::number(CommandLine::maxTimeoutSeconds) + ", not " +
                                  quoted(value));
        }
        if (name == "--method" && value != "GET" && value != "HEAD")
            return usageError("--method takes GET or HEAD, not " + quoted(value));
        if (name == "--timeout") {
            const std::optional<int> ms = CommandLine::timeoutMilliseconds(value);
            if (!ms)
                return usageError("--timeout takes a whole number or a decimal of seconds from 0 "
                                  "to " +
                                  QByteArray::number(CommandLine::maxTimeoutSeconds) + ", not " +
                                  quoted(value));
            read.timeoutMs = *ms;
        }
        // operator[] creates the list at the first value, and later values of a repeatable option
        // go behind it.
        read.options[name].append(value);
    }
    if (!haveAddress)
        return usageError(QByteArray(command.name) + " needs a URL");
    // Trimming serves this test alone; the address keeps its surrounding blanks.
    if (read.address.trimmed().isEmpty())
        return usageError("the URL is empty");
    // Done after the loop because options come in any order, and so that a request for help is
    // answered without --out.
    for (const OptionRule *option = command.begin; option != command.end; ++option) {
        if (option->required && !read.options.contains(option->name))
            return usageError(QByteArray(command.name) + " needs " + option->name + ' ' +
                              option->valueName);
    }
    read.action = CliArguments::Action::Run;
    return read;
}

// "vantorel-cli http URL [--document FILE] ...", broken before a word that would pass the line
// width; the next lines start under the URL.
QByteArray synopsis(const char *lead, const CommandRule &command) {
    QByteArray line = lead + QByteArray("vantorel-cli ") + command.name + " URL";
    // The column where "URL" starts. For http the first line is 7 + 13 + 4 + 4 = 28 characters
    // long, so the indent is 25.
    const qsizetype indent = line.size() - 3;
    QByteArray text;
    for (const OptionRule *option = command.begin; option != command.end; ++option) {
        QByteArray word = option->name;
        if (option->valueName)
            word += ' ' + QByteArray(option->valueName);
        if (!option->required)
            word = '[' + word + ']';
        if (option->repeatable)
            word += "...";
        // The 1 is the blank before the word. For http the line is 63 long after --decoded;
        // "[--timeout SECONDS]" would make it 63 + 1 + 19 = 83, so it opens the next line.
        if (line.size() + 1 + word.size() > lineWidth) {
            text += line + '\n';
            // One blank short of the indent, since the line below adds a blank before the word.
            line = QByteArray(indent - 1, ' ');
        }
        line += ' ' + word;
    }
    return text + line + '\n';
}

} // namespace

namespace CommandLine {

CliArguments read(const QList<QByteArray> &args) {
    if (args.isEmpty())
        return usageError("no command given");
    const QByteArray &first = args.first();
    if (isHelp(first))
        return only(CliArguments::Action::Help, CliArguments::Command::None);
    if (isVersion(first))
        return only(CliArguments::Action::Version, CliArguments::Command::None);
    for (const CommandRule &command : commands) {
        if (first == command.name)
            return readCommand(command, args.mid(1));
    }
    if (first.startsWith('-'))
        return usageError("unknown option " + quoted(first));
    return usageError("unknown command " + quoted(first));
}

std::optional<int> timeoutMilliseconds(const QByteArray &seconds) {
    qsizetype digits = 0;
    qsizetype points = 0;
    for (const char c : seconds) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    if (!ok || value > maxTimeoutSeconds)
        return std::nullopt;
    // Must come before the rounding, which would lift 0 to 1 and turn "no bound" into a bound of
    // one millisecond.
    if (value == 0)
        return 0;
    // "1.5" gives 1500; "0.0004" rounds to 0 and is raised to 1. The largest value gives
    // 2000000000, below the int limit of 2147483647, so the check above has to precede this
    // conversion.
    return std::max(1, qRound(value * 1000));
}

QByteArray usage() {
    QByteArray text;
    const char *lead = "usage: ";
    for (const CommandRule &command : commands) {
        text += synopsis(lead, command);
        // As wide as "usage: ", so the later lines align with the first.
        lead = "       ";
    }
    return text + lead + "vantorel-cli --help | --version\n";
}

QByteArray help() {
    QByteArray text = usage();
    text += "\nhttp fetches URL with the design's HTTP/1.0 request, or as a browser or a\n"
            "crawler would (HTTP/1.1; --method, -H and --user-agent without --as make a\n"
            "custom request), and writes the HTTP log to standard output; page loads URL in\n"
            "the browser engine without a window and writes its element lists, parsed body\n"
            "and report into DIR.\n";
    for (const CommandRule &command : commands) {
        text += '\n' + QByteArray(command.name) + ":\n";
        for (const OptionRule *option = command.begin; option != command.end; ++option) {
            QByteArray name = QByteArray("  ") + option->name;
            if (option->valueName)
                name += ' ' + QByteArray(option->valueName);
            // A name too long for its column puts its text on the next line, under the others.
            constexpr int column = 21;
            // A name of up to 19 characters is padded to 21, leaving at least two blanks: "
            // --timeout SECONDS" has 19 and just fits, "  --link-timeout SECONDS" has 24 and does
            // not.
            text += name.size() < column - 1 ? name.leftJustified(column)
                                             : name + '\n' + QByteArray(column, ' ');
            // The profiles come from their one list.
            text += QByteArray(option->help)
                        .replace("%PROFILES%", RequestProfiles::commandLineNamesText("or", true));
            // Taken from the rule, so it shows 30 for http and 60 for page. The exact comparison
            // passes over --link-timeout, whose default is written in its help text.
            if (std::strcmp(option->name, "--timeout") == 0)
                text += " (default " + QByteArray::number(command.defaultTimeoutSeconds) + ')';
            text += '\n';
        }
    }
    text += "\nSECONDS: a whole number or a decimal (1.5), from 0 (no bound) to " +
            QByteArray::number(maxTimeoutSeconds) +
            ".\n"
            "\"--\" ends the options: an address that starts with \"-\" follows it.\n"
            "Exit status: 0 success, 1 failure, 2 usage error; with --compare 0 the same,\n"
            "3 different.\n";
    return text;
}

QByteArray version() {
    return QByteArray("vantorel-cli " VANTOREL_VERSION "\n");
}

// Expects a result whose action is not Run; anything but Help and Version is printed as a usage
// error.
int answer(const CliArguments &args) {
    if (args.action == CliArguments::Action::Help || args.action == CliArguments::Action::Version) {
        // Help that could not be written (a full disk, a closed pipe) is a failure.
        const QByteArray text = args.action == CliArguments::Action::Help ? help() : version();
        const size_t size = static_cast<size_t>(text.size());
        // fwrite() may merely fill the buffer, so a full disk can first show in fflush(); both
        // must succeed for status 0.
        const bool written =
            std::fwrite(text.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
        return written ? exitHelp : exitFailed;
    }
    std::fprintf(stderr, "vantorel-cli: %s\n%s", args.reason.constData(), usage().constData());
    return exitUsage;
}

} // namespace CommandLine
