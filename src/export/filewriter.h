#pragma once

#include <QByteArray>
#include <QString>

// Writes a file whole: an existing file is truncated and rewritten, a missing one created.
namespace FileWriter {

// Returns false with `error` set ("<reason>") when the file could not be written.
bool write(const QString &path, const QByteArray &bytes, QString *error);

} // namespace FileWriter
