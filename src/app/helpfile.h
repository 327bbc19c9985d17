#pragma once

#include <QString>
#include <QStringList>

// Where the program finds "help.chm": the program folder first (a portable install, the build
// tree, or a copy the user put there), then the data folder of an installed program. When neither
// holds the file the program-folder path is returned, so the desktop reports the missing file.
namespace HelpFile {

QString fileName();
// The help file of this program: find(ProgramFolder::path(), installedFolders()).
QString path();
// The installed data folders searched after the program folder, in order: the one beside the
// installed executable (../share/vantorel-pro), then those of the XDG data directories.
QStringList installedFolders();
// The first folder of `programFolder` and `installedFolders` holding the help file, as the file's
// path; the path in `programFolder` when none does. Folder paths may end with "/" or not.
QString find(const QString &programFolder, const QStringList &installedFolders);

} // namespace HelpFile
