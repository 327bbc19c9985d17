#pragma once

#include <QByteArray>
#include <QList>

// The undo and redo histories of the code view. A change is what one command or one input event
// did to the text: a list of byte insertions and deletions, with the selection before and after.
// Each history holds at most `limit` changes; the oldest is dropped first.
class EditHistory final {
public:
    struct Edit {
        bool insert = true;
        qsizetype position = 0;
        QByteArray bytes;
    };
    struct Selection {
        qsizetype anchor = 0;
        qsizetype caret = 0;
    };
    struct Change {
        QList<Edit> edits;
        Selection before;
        Selection after;
        // Typed text that later typing right behind it may join.
        bool typing = false;
    };

    static constexpr qsizetype defaultLimit = 1024;

    explicit EditHistory(qsizetype limit = defaultLimit) : m_limit(limit) {}

    // A new change empties the redo history. Typing right behind earlier typing joins that change.
    void record(Change change);
    void clear();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    qsizetype undoCount() const { return m_undo.size(); }
    qsizetype redoCount() const { return m_redo.size(); }

    // Moves the latest change to the other history and returns it; the caller reverses or applies
    // it.
    Change takeUndo();
    Change takeRedo();

    // Ends joining of typing: the next typed text starts a change of its own.
    void breakTyping() { m_joinable = false; }

private:
    static void push(QList<Change> &history, Change change, qsizetype limit);

    qsizetype m_limit;
    QList<Change> m_undo;
    QList<Change> m_redo;
    bool m_joinable = false;
};
