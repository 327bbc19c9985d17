#include "text/historyfile.h"

#include "text/filewriter.h"
#include "text/textlines.h"

#include <QFile>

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
    return FileWriter::write(path, format(entries), error, FileWriter::Mode::Atomic);
}

} // namespace HistoryFile
