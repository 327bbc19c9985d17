/*
 * Writes a whole file through a callback that is handed the open device, either straight into the
 * named file or through QSaveFile. The overload for ready bytes wraps them in such a callback, so
 * both take the same path and report failure through fail.
 */
#include "text/filewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FileWriter {

namespace {

bool fail(const QString &reason, QString *error) {
    if (error)
        *error = reason;
    return false;
}

bool writeInPlace(const QString &path, const std::function<bool(QIODevice &)> &produce,
                  QString *error) {
    QFile file(path);
    // The steps stop at the first failure. flush pushes out QFile's own buffer, so that a refused
    // write shows up here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !produce(file) || !file.flush())
        return fail(file.errorString(), error);
    // close() reports what the system kept back until then (a full disk on a network mount).
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString(), error);
    return true;
}

bool writeAtomic(const QString &path, const std::function<bool(QIODevice &)> &produce,
                 QString *error) {
    const QFileInfo target(path);
    // A name that does not exist yet is accepted.
    if (target.exists() && !target.isFile())
        return fail(QCoreApplication::translate("FileWriter", "%1 is not a regular file")
                        .arg(QDir::toNativeSeparators(path)),
                    error);
    QSaveFile file(path);
    // Only commit replaces the target; if an earlier step fails, QSaveFile discards its temporary
    // file when it is destroyed.
    if (!file.open(QIODevice::WriteOnly) || !produce(file) || !file.commit())
        return fail(file.errorString(), error);
    return true;
}

} // namespace

bool write(const QString &path, const std::function<bool(QIODevice &)> &produce, QString *error,
           Mode mode) {
    return mode == Mode::Atomic ? writeAtomic(path, produce, error)
                                : writeInPlace(path, produce, error);
}

bool write(const QString &path, const QByteArray &bytes, QString *error, Mode mode) {
    // A short write counts as a failure, as does the -1 that write returns on an error.
    return write(
        path, [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); }, error, mode);
}

} // namespace FileWriter
