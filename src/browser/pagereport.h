#pragma once

#include "browser/alttriage.h"
#include "browser/elementrecord.h"
#include "browser/pagelists.h"
#include "browser/pagemarks.h"

#include <QJsonObject>

#include <functional>

// report.json of vantorel-cli page (its schema: docs/report.schema.json). Per marked list its
// lines as the lists show them, with their marks and the values removed by script; per element
// kind its records with their marks and alt findings, and the served records scripts removed; the
// alt-text counts; where known, the script that made, changed or removed each record. Without
// script marks (see PageMarks::scriptsOff) no line or element carries
// one and "scriptMarks" says why. Values and addresses show their password as "****".
namespace PageReport {

// The report's form: 2 added the scripts behind the marks ("script", "changedByScript").
constexpr int version = 2;

// The link check's part: each address's verdict ("not checked" for one it did not ask), written on
// every list line and element with an address, and its results once per address ("links").
struct LinkVerdicts final {
    std::function<QString(const QByteArray &address)> verdictOf;
    QJsonObject results;
    // Each link's time limit, as the check used it ("linkTimeLimitMs").
    int timeLimitMs = 0;
};

QJsonObject build(const PageLists &lists, const PageSnapshot &snapshot,
                  const PageMarks::ScriptsOffRead &served, const AltTriage::AxeResult &axe,
                  const LinkVerdicts *links = nullptr);

} // namespace PageReport
