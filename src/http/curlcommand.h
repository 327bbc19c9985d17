#pragma once

#include "http/hoptiming.h"

#include <QByteArray>

// A hop's request as a curl command line, for trying it again in a shell: the same method,
// address and header lines, `--http1.0` for an HTTP/1.0 request. Credentials stay out: the hop
// keeps them masked, and a masked password would only fail. Every argument is single-quoted, so
// the line is safe to paste whatever the server or the address held.
namespace CurlCommand {

QByteArray of(const HopTiming &hop);

// `text` as one shell word in single quotes.
QByteArray quoted(const QByteArray &text);

} // namespace CurlCommand
