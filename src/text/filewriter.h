#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// The one way a file is written whole: every byte written, flushed and closed, or a reason.
namespace FileWriter {

enum class Mode {
    // Opens the name itself and truncates it: a file the user picked keeps its inode, owner and
    // permissions, and a device or FIFO the user named receives the bytes. A failure may leave
    // the file cut short.
    InPlace,
    // Writes a temporary file beside it and renames it over the name, so a failed write leaves
    // the old file whole. Anything but a regular file under the name is refused: the rename would
    // replace a FIFO or a device with a file.
    Atomic,
};

// Returns false with `error` set (a sentence without the path) when the file could not be
// written whole.
bool write(const QString &path, const QByteArray &bytes, QString *error, Mode mode = Mode::InPlace);

// As above with the bytes `produce` writes to the file while it makes them, for a file too large
// to hold twice; it returns false when the file refused a write.
bool write(const QString &path, const std::function<bool(QIODevice &)> &produce, QString *error,
           Mode mode = Mode::InPlace);

} // namespace FileWriter
