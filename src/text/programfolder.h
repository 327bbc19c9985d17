#pragma once

#include <QString>

// The folder where the program keeps its own files, as a path ending with "/": the executable's
// folder when it is writable (a portable install, the build tree), otherwise the per-user data
// folder.
namespace ProgramFolder {

QString path();
// Overrides the folder (tests, the command-line tool); an empty value restores the default.
void setOverride(const QString &folder);
QString filePath(const QString &fileName);

} // namespace ProgramFolder
