#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <utility>

// Scripted replies and expected logs name the loopback ports by placeholders ("%P", ...), set
// once the servers listen.
using PortPlaceholders = std::initializer_list<std::pair<const char *, quint16>>;

inline QByteArray withPorts(QByteArray text, PortPlaceholders ports) {
    for (const auto &[placeholder, port] : ports)
        text.replace(placeholder, QByteArray::number(port));
    return text;
}

inline QList<QByteArray> withPorts(const QList<QByteArray> &texts, PortPlaceholders ports) {
    QList<QByteArray> out;
    out.reserve(texts.size());
    for (const QByteArray &text : texts)
        out.append(withPorts(text, ports));
    return out;
}
