#pragma once

#include <QByteArray>

// The program's own log lines and messages carry text from peers (certificate names, reason
// phrases, TLS library errors). Written raw, a CR or LF in it forges lines and an ESC drives the
// terminal; escaped, every such byte shows as \xHH and the line stays one line.
namespace ControlEscape {

// C0 controls and DEL as "\x0D" (upper-case hex); C1 controls in UTF-8 (C2 80 .. C2 9F) as
// "\xC2\x9B". Everything else, backslashes included, unchanged: escaping twice changes nothing.
QByteArray escaped(const QByteArray &text);

// The same for a header field's value quoted whole: a horizontal tab is whitespace inside a field
// and can neither break the line nor drive a terminal, so it stays as it came.
QByteArray escapedField(const QByteArray &text);

} // namespace ControlEscape
