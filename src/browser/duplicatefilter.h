#pragma once

#include <QByteArray>
#include <QSet>
#include <vector>

// The duplicate rule of the element lists: a value is a duplicate when it occurs, ignoring the
// case of ASCII letters, inside any line taken so far (equal to it, or a substring of it). An empty
// value is never a duplicate. A line that is not a duplicate is taken.
//
// Lines go into a suffix automaton over their lowered bytes, each line closed by a separator
// symbol that no value holds, so a match never spans two lines. Testing a value walks it once and
// taking a line extends the automaton once per byte: linear in the total length of the values.
// Exact repeats, the common duplicates, are answered by a set of whole lines first.
class DuplicateFilter final {
public:
    DuplicateFilter();

    bool isDuplicate(const QByteArray &value) const;
    // Records the value as a new last line.
    void addLine(const QByteArray &value);
    // isDuplicate, then addLine when it is not. Returns whether the value was taken.
    bool take(const QByteArray &value);

    void reserve(qsizetype totalBytes);

private:
    static constexpr int kSymbols = 257; // the 256 byte values and the line separator
    static constexpr int kSeparator = 256;

    struct State {
        int len;
        int link;
        int firstEdge;
    };
    struct Edge {
        int target;
        int next;
        int symbol;
    };

    int next(int state, int symbol) const;
    void setNext(int state, int symbol, int target);
    void addEdge(int state, int symbol, int target);
    void extend(int symbol);
    bool containsLowered(const QByteArray &lowered) const;

    std::vector<State> m_states;
    std::vector<Edge> m_edges;
    // The root has an edge for nearly every symbol; it gets a direct table.
    std::vector<int> m_rootNext;
    int m_last = 0;
    QSet<QByteArray> m_lines; // lowered
};
