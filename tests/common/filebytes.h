#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's whole bytes, or "<missing>" when it cannot be read: a marker no test writes, so that a
// missing file never compares equal to an empty one.
inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
