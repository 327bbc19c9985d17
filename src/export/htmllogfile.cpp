#include "export/htmllogfile.h"

#include "text/textlines.h"

namespace HtmlLogFile {

QList<QByteArray> assemble(const QByteArray &rawDocument, const QList<QByteArray> &logLines) {
    const QByteArray rule("---------------");
    QList<QByteArray> store{QByteArrayLiteral("HTML Page Code:"), rule};
    store = TextLines::split(TextLines::lineForm(store) + rawDocument);
    store.append(QByteArrayLiteral("HTTP Log:"));
    store.append(rule);
    // The log's own lines go through the same rule, so a line holding a break becomes two.
    return TextLines::split(TextLines::lineForm(store) + TextLines::lineForm(logLines));
}

} // namespace HtmlLogFile
