#pragma once

#include "http/hoptiming.h"

#include <QByteArray>
#include <QList>

class QIODevice;

// A fetch's hops as an HTTP Archive (HAR 1.2): one entry per hop. What the format has no field
// for is kept in underscore fields: "_rawHeaderLines" (the header lines as received),
// "_cookieLogLines" (the cookies' lines of the HTTP log), "_tls" (the certificate summary) and
// "_vantorel" (how the hop ended, its error number and messages). Bytes from the wire map one to
// one onto the characters U+0000 to U+00FF, so that every byte survives the trip through JSON.
namespace HarWriter {

// Writes the archive to `out` while it is made, entry by entry, so that the document is never
// held whole; false when the device refused bytes.
bool write(QIODevice *out, const QList<HopTiming> &hops, const QByteArray &creatorName,
           const QByteArray &creatorVersion);

// The whole archive in memory.
QByteArray write(const QList<HopTiming> &hops, const QByteArray &creatorName,
                 const QByteArray &creatorVersion);

} // namespace HarWriter
