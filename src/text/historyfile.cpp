#include "text/historyfile.h"

#include "text/textlines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HistoryFile {

QList<QByteArray> parse(const QByteArray &content) {
    const qsizetype nul = content.indexOf('\0');
    return TextLines::split(nul < 0 ? content : content.left(nul));
}

QByteArray format(const QList<QByteArray> &entries) {
    return TextLines::lineForm(entries);
}

QList<QByteArray> load(const QString &path) {
    // The type is checked before opening, and opening does not wait, so nothing here can block;
    // the second check covers a name replaced in between.
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    QFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return parse(file.readAll());
}

bool save(const QString &path, const QList<QByteArray> &entries, QString *error) {
    // Renaming over a FIFO or a device would replace it with a file: refuse, as for a folder.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = QCoreApplication::translate("HistoryFile", "%1 is not a regular file")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    QSaveFile file(path);
    const QByteArray bytes = format(entries);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace HistoryFile
