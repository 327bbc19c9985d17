#include "text/historyfile.h"

#include "text/textlines.h"

#include <QFile>
#include <QSaveFile>

namespace HistoryFile {

QList<QByteArray> parse(const QByteArray &content) {
    const qsizetype nul = content.indexOf('\0');
    return TextLines::split(nul < 0 ? content : content.left(nul));
}

QByteArray format(const QList<QByteArray> &entries) {
    return TextLines::lineForm(entries);
}

QList<QByteArray> load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

bool save(const QString &path, const QList<QByteArray> &entries, QString *error) {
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
