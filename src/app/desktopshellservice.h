#pragma once

#include "ui/shellservice.h"

// QDesktopServices for "open"; for "edit" the desktop's default application for plain text,
// started detached, falling back to the file's own default application.
class DesktopShellService final : public ShellService {
public:
    void open(const QString &target, const QString &workingFolder) override;
    void edit(const QString &file, const QString &workingFolder) override;
};
