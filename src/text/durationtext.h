#pragma once

#include <QByteArray>

// How the program's messages name a length of time.
namespace DurationText {

// Milliseconds as seconds with the shortest decimal: "1 second", "0.25 seconds", "2 seconds".
QByteArray seconds(qint64 milliseconds);

} // namespace DurationText
