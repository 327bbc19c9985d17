#include "browser/elementrecord.h"

#include "browser/elementkinds.h"

const char *ElementRecord::kindName(Kind kind) {
    return ElementKinds::of(kind).reportName;
}

bool ElementRecord::hasAddress(Kind kind) {
    return ElementKinds::of(kind).hasAddress;
}

QByteArray ElementRecord::metaForm(const ElementRecord &meta) {
    QByteArray form("<META");
    // The name is always shown, as the META list shows it; the others only when written.
    form.append(" name=\"").append(meta.rel).append('"');
    if (!meta.httpEquiv.isEmpty())
        form.append(" http-equiv=\"").append(meta.httpEquiv).append('"');
    if (!meta.property.isEmpty())
        form.append(" property=\"").append(meta.property).append('"');
    return form.append(" content=\"").append(meta.content).append("\">");
}
