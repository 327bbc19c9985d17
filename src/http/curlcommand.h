#pragma once

#include "http/hoptiming.h"

#include <QByteArray>

// A hop's request as a curl command line, for trying it again in a shell: the same method,
// address and header lines, `--http1.0` for an HTTP/1.0 request, `--compressed` when it accepted
// codings. Credentials stay out: the hop keeps them masked, so an Authorization line carries a
// placeholder in their place for the user to fill in. Every argument is single-quoted, so the
// line is safe to paste whatever the server or the address held.
namespace CurlCommand {

// Stands where the credentials were left out.
inline constexpr char placeholder[] = "<credentials left out>";

QByteArray of(const HopTiming &hop);

// `text` as one shell word in single quotes.
QByteArray quoted(const QByteArray &text);

} // namespace CurlCommand
