#include "app/helpfile.h"

#include "text/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef VANTOREL_DATA_FROM_BIN
// The installed data folder relative to the installed executable's folder.
#define VANTOREL_DATA_FROM_BIN "../share/vantorel-pro"
#endif

namespace HelpFile {

QString fileName() {
    return QStringLiteral("help.chm");
}

QStringList installedFolders() {
    QStringList folders;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty())
        folders << QDir::cleanPath(exeDir + QLatin1Char('/') +
                                   QLatin1String(VANTOREL_DATA_FROM_BIN));
    const QStringList shared =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &dir : shared) {
        const QString folder = QDir::cleanPath(dir + QStringLiteral("/vantorel-pro"));
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QString find(const QString &programFolder, const QStringList &installedFolders) {
    const auto inFolder = [](const QString &folder) {
        return folder.endsWith(QLatin1Char('/')) ? folder + fileName()
                                                 : folder + QLatin1Char('/') + fileName();
    };
    const QString local = inFolder(programFolder);
    if (QFileInfo(local).isFile())
        return local;
    for (const QString &folder : installedFolders) {
        const QString candidate = inFolder(folder);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return local;
}

QString path() {
    return find(ProgramFolder::path(), installedFolders());
}

} // namespace HelpFile
