#include "app/desktopshellservice.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

QUrl targetUrl(const QString &target) {
    if (QFileInfo::exists(target) || target.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(target);
    return QUrl(target);
}

// The Exec line of the desktop entry the desktop associates with text/plain, if any.
QString textEditorDesktopEntry() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    if (!query.waitForFinished(2000) || query.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

} // namespace

void DesktopShellService::open(const QString &target, const QString &) {
    QDesktopServices::openUrl(targetUrl(target));
}

void DesktopShellService::edit(const QString &file, const QString &workingFolder) {
    const QString entry = textEditorDesktopEntry();
    if (!entry.isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("gtk-launch")).isEmpty()) {
        QString id = entry;
        id.chop(id.endsWith(QStringLiteral(".desktop")) ? 8 : 0);
        if (QProcess::startDetached(QStringLiteral("gtk-launch"), {id, file}, workingFolder))
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
