#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The values the element lists are built from, read from a document in one script run: for each
// tag, its elements in document order with the properties the lists use, as 8-bit (UTF-8) text.
struct PageSnapshot final {
    QList<QByteArray> anchorHrefs;               // A: href
    QList<QPair<QByteArray, QByteArray>> images; // IMG: src, alt
    // IMG: whether the alt attribute is present (the property reads "" either way), same order
    // as images; empty when the result did not say.
    QList<bool> imageHasAlt;
    QList<QPair<QByteArray, QByteArray>> metas; // META: name, content
    QList<QByteArray> linkHrefs;                // LINK: href

    // The script that reads the document. It runs in an isolated world and still calls the DOM
    // only through methods fetched from the prototypes before any element is touched, builds its
    // result without Array methods, and returns one JSON string (one transfer, however large).
    static QString script();
    // Reads the script's result; nothing when it is not a snapshot (no document, a failed run).
    static std::optional<PageSnapshot> fromJson(const QByteArray &json);
};
