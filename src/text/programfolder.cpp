#include "text/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramFolder {

static QString &overrideFolder() {
    static QString folder;
    return folder;
}

static QString withSeparator(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString path() {
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    static const QString resolved = [] {
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QFileInfo info(exeDir);
        if (!exeDir.isEmpty() && info.isDir() && info.isWritable())
            return withSeparator(exeDir);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(data);
        return withSeparator(data);
    }();
    return resolved;
}

void setOverride(const QString &folder) {
    overrideFolder() = folder.isEmpty() ? QString() : withSeparator(folder);
}

QString filePath(const QString &fileName) {
    return path() + fileName;
}

} // namespace ProgramFolder
