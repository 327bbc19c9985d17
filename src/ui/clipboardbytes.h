#pragma once

#include "text/charset.h"

#include <QByteArray>
#include <optional>

class QMimeData;

// Text on the clipboard with its exact bytes. The bytes are the `text/plain` data; the same text
// decoded by its character set is the Unicode text (`text/plain;charset=utf-8`, which
// QMimeData::text() prefers); a private format repeats the bytes so the program recognises its
// own data and takes them back exactly.
namespace ClipboardBytes {

inline constexpr char ownFormat[] = "application/x-vantorel-bytes";

// A new mime data object holding the three forms.
QMimeData *mimeData(const QByteArray &bytes, Charset::Set set);
// Replaces the clipboard's contents.
void put(const QByteArray &bytes, Charset::Set set);
// The exact bytes when the data came from this program; none otherwise.
std::optional<QByteArray> ownBytes(const QMimeData *data);

} // namespace ClipboardBytes
