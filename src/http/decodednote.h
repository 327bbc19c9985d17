#pragma once

#include "http/bodydecoder.h"

#include <QByteArray>
#include <QList>

// What the raw document pane says under its decoded view when that view is not the body fully
// decoded: why nothing was decoded, or where the decoding stopped. Empty when the view needs no
// word (the body decoded whole, or there was nothing to decode).
namespace DecodedNote {

// `designRequest`: the fetch sent the design's HTTP/1.0 request, whose reply is read as sent;
// `responseLines`: the last response's header lines as received.
QByteArray text(bool designRequest, const QList<QByteArray> &responseLines,
                const BodyDecoder &body);

} // namespace DecodedNote
