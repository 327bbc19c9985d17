/*
 * Formats milliseconds as seconds: 1500 gives "1.5 seconds", and only exactly 1000 takes the
 * singular.
 */
#include "text/durationtext.h"

#include <QLocale>

namespace DurationText {

QByteArray seconds(qint64 milliseconds) {
    const QByteArray number =
        QByteArray::number(double(milliseconds) / 1000.0, 'f', QLocale::FloatingPointShortest);
    return number +
           (milliseconds == 1000 ? QByteArrayLiteral(" second") : QByteArrayLiteral(" seconds"));
}

} // namespace DurationText
