#pragma once

#include <QByteArray>
#include <string_view>
#include <vector>

// A suffix automaton over lines: every line is closed by a separator symbol that no query holds,
// so a query matches only within one line. Adding a line and testing a query each cost linear time
// in their length.
class SuffixAutomaton final {
public:
    SuffixAutomaton();

    void reserve(qsizetype totalBytes);
    void addLine(std::string_view line);
    // Whether the text occurs inside one of the lines added so far.
    bool contains(std::string_view text) const;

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

    std::vector<State> m_states;
    std::vector<Edge> m_edges;
    // The root has an edge for nearly every symbol; it gets a direct table.
    std::vector<int> m_rootNext;
    int m_last = 0;
};
