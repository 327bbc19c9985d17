#pragma once

#include "ui/shellservice.h"

#include <QString>

// The benchmarks' desktop: nothing is opened or edited.
class NoShell final : public ShellService {
public:
    void open(const QString &, const QString &) override {}
    void edit(const QString &, const QString &) override {}
};
