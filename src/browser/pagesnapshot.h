#pragma once

#include "browser/elementrecord.h"
#include "browser/scriptprovenance.h"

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

    // The analyses' view of the same document: one record per element, nothing dropped. At most
    // maxRecords are read (recordsCut tells), so a page of millions of elements costs a bounded
    // transfer; the lists above have no such bound.
    ElementRecords records;
    bool recordsCut = false;
    // Whether the document as read holds a script element, an event-handler attribute or a
    // javascript: address; unknown unless the script was asked to look.
    enum class Scripts { Unknown, None, Some };
    Scripts scripts = Scripts::Unknown;
    // What the page's scripts changed and removed, as the watch of a page that has one saw it
    // (BrowserPage::Options::watchScripts); the scripts that made records are asked of the engine
    // afterwards (NodeCreators).
    ScriptProvenance provenance;
    // The records inside <noscript> (of a read with scripts off, where it holds elements), in
    // ascending order; read with ScriptSigns only.
    QList<int> noscriptRecords;

    static constexpr int maxRecords = 500000;
    static constexpr int maxRecordText = 2048;

    enum class Look { ElementsOnly, ScriptSigns };
    // The script that reads the document. It runs in an isolated world and still calls the DOM
    // only through methods fetched from the prototypes before any element is touched, builds its
    // result without Array methods, and returns one JSON string (one transfer, however large).
    // ScriptSigns also walks every attribute of the document, for the scripts-off read.
    static QString script(Look look = Look::ElementsOnly);
    // Whether two reads found the same elements: kinds, addresses and texts, in the same order.
    static bool sameElements(const ElementRecords &a, const ElementRecords &b);

    // Reads the script's result; nothing when it is not a snapshot (no document, a failed run).
    static std::optional<PageSnapshot> fromJson(const QByteArray &json);
};
