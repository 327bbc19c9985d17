#pragma once

#include "ui/dialogservice.h"

#include <QString>
#include <cstdio>

// The benchmarks' dialogs: nothing is asked or shown. An error is counted (it ends a load's wait:
// a renderer that ran out of memory brings no lists) and, unless told otherwise, written out.
class NoDialogs final : public DialogService {
public:
    int errors = 0;
    bool sayErrors = true;
    void error(QWidget *, const QString &text) override {
        ++errors;
        if (sayErrors)
            std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    void message(QWidget *, const QString &) override {}
    bool confirm(QWidget *, const QString &) override { return false; }
    QString openFile(QWidget *, FileDialogSettings &) override { return {}; }
    QString saveFile(QWidget *, FileDialogSettings &) override { return {}; }
};
