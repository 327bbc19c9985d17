/*
 * Keeps undo and redo as two lists with the newest change last. record adds to the undo list and
 * empties the redo list, while takeUndo and takeRedo move the newest change across. m_joinable
 * lets typing merge into the last change; clearing or moving changes turns it off.
 */
#include "text/edithistory.h"

#include <utility>

void EditHistory::push(QList<Change> &history, Change change, qsizetype limit) {
    history.append(std::move(change));
    while (history.size() > limit)
        history.removeFirst();
}

void EditHistory::record(Change change) {
    // A change without edits leaves the redo history as it is.
    if (change.edits.isEmpty())
        return;
    m_redo.clear();
    if (change.typing && m_joinable && !m_undo.isEmpty() && change.edits.size() == 1) {
        Change &last = m_undo.last();
        Edit &previous = last.edits.last();
        const Edit &typed = change.edits.constFirst();
        // "ab" inserted at 5 ends at 7, so only an insertion at 7 joins it. `before` is kept, so
        // one undo covers the whole run.
        if (last.typing && previous.insert && typed.insert &&
            previous.position + previous.bytes.size() == typed.position) {
            previous.bytes.append(typed.bytes);
            last.after = change.after;
            return;
        }
    }
    m_joinable = change.typing;
    push(m_undo, std::move(change), m_limit);
}

void EditHistory::clear() {
    m_undo.clear();
    m_redo.clear();
    m_joinable = false;
}

EditHistory::Change EditHistory::takeUndo() {
    // takeLast needs a non-empty list, so callers check canUndo first; takeRedo needs canRedo
    // likewise.
    Change change = m_undo.takeLast();
    push(m_redo, change, m_limit);
    m_joinable = false;
    return change;
}

EditHistory::Change EditHistory::takeRedo() {
    Change change = m_redo.takeLast();
    push(m_undo, change, m_limit);
    m_joinable = false;
    return change;
}
