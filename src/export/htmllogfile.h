#pragma once

#include <QByteArray>
#include <QList>

// The "HTML + Log" file: a heading, the raw document's lines, a heading, the log's lines.
namespace HtmlLogFile {

// The file's lines. The document is split by the text-to-lines rule, so its breaks all become
// CR LF and "HTTP Log:" always begins a line of its own.
QList<QByteArray> assemble(const QByteArray &rawDocument, const QList<QByteArray> &logLines);

} // namespace HtmlLogFile
