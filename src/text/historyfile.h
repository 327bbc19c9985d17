#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The URL history file: one entry per line, every line ending with CR LF.
namespace HistoryFile {

inline constexpr const char *fileName = "url_list.cfg";

// Lines end at CR LF, lone CR or lone LF; empty lines are entries; reading stops at a NUL byte.
QList<QByteArray> parse(const QByteArray &content);
QByteArray format(const QList<QByteArray> &entries);

// A missing or unreadable file gives no entries, and so does anything but a regular file (a FIFO
// would wait for a writer for ever, a device might never end).
QList<QByteArray> load(const QString &path);

// Replaces the file atomically (temporary file in the same folder, then rename), so a failed
// write leaves the old file whole. Returns false with `error` set when it could not, or when
// something other than a regular file has the name.
bool save(const QString &path, const QList<QByteArray> &entries, QString *error);

} // namespace HistoryFile
