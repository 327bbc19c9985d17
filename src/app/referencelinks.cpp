#include "app/referencelinks.h"

namespace ReferenceLinks {

const Settings &settings() {
    static const Settings values;
    return values;
}

QString server() {
    return settings().server;
}

const QList<Link> &links() {
    static const QList<Link> list{
        {QStringLiteral("HTML Home Page"), QStringLiteral("/MarkUp/")},
        {QStringLiteral("HTML 4.01 Reference"), QStringLiteral("/TR/html4")},
        {QStringLiteral("XHTML 1.0 Reference"), QStringLiteral("/TR/xhtml1")},
        {QStringLiteral("XHTML Basic Reference"), QStringLiteral("/TR/xhtml-basic")},
        {QStringLiteral("Modularization of XHTML"), QStringLiteral("/TR/xhtml-modularization")},
        {QStringLiteral("XHTML 1.1 Reference"), QStringLiteral("/TR/xhtml11")},
        {QStringLiteral("CSS Home Page"), QStringLiteral("/Style/CSS/")},
        {QStringLiteral("W3C Home Page"), QStringLiteral("/")},
    };
    return list;
}

QString address(int index) {
    return server() + links().at(index).path;
}

} // namespace ReferenceLinks
