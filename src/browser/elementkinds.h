#pragma once

#include "browser/elementrecord.h"

#include <QByteArrayView>
#include <array>

// What each kind of element record is to every part that reads records: the snapshot script's
// name for it, the reports' name, whether it points at an address, the display list it feeds and
// which analyses cover it. The records, lists, marks, alt findings and reports read this table
// instead of keeping their own.
struct ElementKind final {
    ElementRecord::Kind kind;
    // As the snapshot script sends it.
    const char *scriptName;
    // As report.json and the other reports write it.
    const char *reportName;
    // An address the link check asks (href, src).
    bool hasAddress;
    // The display list its elements appear in, or null for none.
    const char *list;
    // The list's lines are made from this kind's records; the list's other kinds only add to it.
    bool listLines;
    // Alt-text findings are worked out for it.
    bool altFindings;
    // Script marks compare it between the page and its scripts-off read.
    bool scriptMarks;
};

namespace ElementKinds {

// In ElementRecord::Kind order.
const std::array<ElementKind, ElementRecord::kindCount> &all();
const ElementKind &of(ElementRecord::Kind kind);
// The row of a snapshot script name; null for a name the table does not know.
const ElementKind *fromScriptName(QByteArrayView name);

} // namespace ElementKinds
