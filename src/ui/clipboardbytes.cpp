#include "ui/clipboardbytes.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace ClipboardBytes {

QMimeData *mimeData(const QByteArray &bytes, Charset::Set set) {
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), bytes);
    data->setData(QStringLiteral("text/plain;charset=utf-8"), Charset::decode(bytes, set).toUtf8());
    data->setData(QLatin1String(ownFormat), bytes);
    return data;
}

void put(const QByteArray &bytes, Charset::Set set) {
    QApplication::clipboard()->setMimeData(mimeData(bytes, set));
}

std::optional<QByteArray> ownBytes(const QMimeData *data) {
    if (!data || !data->hasFormat(QLatin1String(ownFormat)))
        return std::nullopt;
    return data->data(QLatin1String(ownFormat));
}

} // namespace ClipboardBytes
