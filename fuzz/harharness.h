#pragma once

#include "http/hoptiming.h"

#include <QByteArray>
#include <QList>

// Drives the HTTP Archive writer with hops built from one fuzz input: every text field from
// length-prefixed bytes (header lines, cookies, messages, certificate names may hold any byte),
// every time and size from the bytes that follow. Checks that the archive parses as JSON with
// one entry per hop, that every byte from the wire comes back through Latin-1 (the raw header
// lines, the request and response header pairs, the address, URL, status text, relocation,
// content type and server address), that text of the program's own comes back as its UTF-8
// reading, and that the cookies' log lines hold no control character. Needs no application.
// Returns null, or what went wrong.
namespace HarHarness {

const char *check(const uint8_t *data, size_t size);

// The same checks of the archive of `hops` (the https target checks the client's own hops).
const char *checkArchive(const QList<HopTiming> &hops, const QByteArray &creatorName,
                         const QByteArray &creatorVersion);

} // namespace HarHarness
