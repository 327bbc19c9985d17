#pragma once

#include "browser/elementrecord.h"

#include <QByteArray>
#include <QList>

// A record of a kind and value (META: name=content, its value their tag form); a text makes an
// image's alt text.
inline ElementRecord elementRecord(ElementRecord::Kind kind, const QByteArray &value,
                                   const QByteArray &text = {}) {
    ElementRecord r;
    r.kind = kind;
    if (kind == ElementRecord::Kind::Meta) {
        const QList<QByteArray> parts = value.split('=');
        r.rel = parts.value(0);
        r.content = parts.value(1);
        r.value = ElementRecord::metaForm(r);
    } else {
        r.value = value;
    }
    r.text = text;
    r.hasAlt = !text.isEmpty();
    return r;
}
