#pragma once

#include "http/httplogtarget.h"

#include <QByteArray>
#include <QList>

// Takes the HTTP log writer's output and checks the lines the program writes itself: none holds
// a control character other than a tab, since peer text in them must show escaped. The response's
// header lines are logged as received and so are exempt: the harness names them, in order, before
// the writer logs them (expectRawLines).
class CheckingLogTarget final : public HttpLogTarget {
public:
    void reset(const QByteArray &address);
    void expectRawLines(const QList<QByteArray> &lines) { m_raw += lines; }
    // Null, or the first line that broke the rule.
    const char *error() const { return m_error; }
    const QList<QByteArray> &lines() const { return m_lines; }

    void appendLogLine(const QByteArray &line) override;
    void scrollLogToEnd() override {}
    void appendDocument(const char *, qsizetype) override {}
    void hideOverlay() override {}
    QByteArray addressText() const override { return m_address; }
    bool addToHistory(const QByteArray &) override { return true; }

private:
    QByteArray m_address;
    QList<QByteArray> m_raw;
    QList<QByteArray> m_lines;
    const char *m_error = nullptr;
};
