#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

// One command line of vantorel-cli as read: what to do and, for a run, the command's address and
// options. The bytes are the arguments' own, so the address reaches the http command unchanged.
struct CliArguments final {
    enum class Action { Run, Help, Version, Usage };
    enum class Command { None, Http, Page };

    Action action = Action::Usage;
    Command command = Command::None;
    QByteArray address;
    // Milliseconds, 0 for no bound: --timeout's value, else the command's default.
    int timeoutMs = 0;
    // Each option given, by its name with the dashes, with its values in the order given; a flag
    // has no value.
    QMap<QByteArray, QList<QByteArray>> options;
    // For a usage error, why in one line.
    QByteArray reason;

    bool has(const char *name) const { return options.contains(name); }
    // The value of an option that takes one; empty when it was not given.
    QByteArray value(const char *name) const {
        const QList<QByteArray> given = options.value(name);
        return given.isEmpty() ? QByteArray() : given.first();
    }
    QList<QByteArray> values(const char *name) const { return options.value(name); }
};
