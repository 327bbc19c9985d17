#pragma once

#include <QString>

// The desktop: opens documents and addresses with their associated programs, and files in the
// user's editor. Never waits for the program it starts and never reports its result.
class ShellService {
public:
    virtual ~ShellService() = default;

    // A document with its associated program, or a web address in the default browser.
    virtual void open(const QString &target, const QString &workingFolder) = 0;
    // A file in the user's text editor.
    virtual void edit(const QString &file, const QString &workingFolder) = 0;
};
