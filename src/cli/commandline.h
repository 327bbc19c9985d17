#pragma once

#include "cliarguments.h"

#include <QByteArray>
#include <QList>
#include <optional>

// The command line of vantorel-cli and of the page command's executable: one table of options
// per command, one usage text for both.
namespace CommandLine {

// The largest --timeout in seconds; its milliseconds still fit the timers' int.
constexpr int maxTimeoutSeconds = 2000000;

// Reads the arguments after the program's name: "--help", "-h", "--version", or a command
// ("http", "page") with its address and options in any order. "--help", "-h" and "--version"
// also stand among a command's options. "--" ends the options, so an address that starts with
// "-" can follow it. An option's value is the next argument or follows "=" ("--timeout=5").
CliArguments read(const QList<QByteArray> &args);

// --timeout's value: a whole number or a decimal of seconds (no sign, no exponent) from 0 to
// maxTimeoutSeconds, as milliseconds; a positive value below half a millisecond counts as one, so
// it still bounds. No value for any other text.
std::optional<int> timeoutMilliseconds(const QByteArray &seconds);

// The synopsis of both commands.
QByteArray usage();
// The synopsis, each command's options with their defaults, the timeout rule and the exit
// statuses.
QByteArray help();
// "vantorel-cli <version>" and a line end.
QByteArray version();

// Prints what a command line that runs nothing asks for: help or the version on standard output
// (status 0), or for a usage error the reason and the synopsis on standard error (status 2).
// Returns that exit status.
int answer(const CliArguments &args);

} // namespace CommandLine
