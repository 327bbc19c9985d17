#include "text/suffixautomaton.h"

SuffixAutomaton::SuffixAutomaton() : m_rootNext(kSymbols, -1) {
    m_states.push_back({0, -1, -1});
}

void SuffixAutomaton::reserve(qsizetype totalBytes) {
    const auto n = static_cast<size_t>(totalBytes);
    m_states.reserve(2 * n + 2);
    m_edges.reserve(3 * n + 2);
}

int SuffixAutomaton::next(int state, int symbol) const {
    if (state == 0)
        return m_rootNext[static_cast<size_t>(symbol)];
    for (int e = m_states[static_cast<size_t>(state)].firstEdge; e >= 0;
         e = m_edges[static_cast<size_t>(e)].next) {
        const Edge &edge = m_edges[static_cast<size_t>(e)];
        if (edge.symbol == symbol)
            return edge.target;
    }
    return -1;
}

void SuffixAutomaton::addEdge(int state, int symbol, int target) {
    if (state == 0) {
        m_rootNext[static_cast<size_t>(symbol)] = target;
        return;
    }
    State &s = m_states[static_cast<size_t>(state)];
    m_edges.push_back({target, s.firstEdge, symbol});
    s.firstEdge = static_cast<int>(m_edges.size() - 1);
}

void SuffixAutomaton::setNext(int state, int symbol, int target) {
    if (state == 0) {
        m_rootNext[static_cast<size_t>(symbol)] = target;
        return;
    }
    for (int e = m_states[static_cast<size_t>(state)].firstEdge; e >= 0;
         e = m_edges[static_cast<size_t>(e)].next) {
        Edge &edge = m_edges[static_cast<size_t>(e)];
        if (edge.symbol == symbol) {
            edge.target = target;
            return;
        }
    }
    addEdge(state, symbol, target);
}

void SuffixAutomaton::extend(int symbol) {
    const int cur = static_cast<int>(m_states.size());
    m_states.push_back({m_states[static_cast<size_t>(m_last)].len + 1, -1, -1});
    int p = m_last;
    while (p != -1 && next(p, symbol) == -1) {
        addEdge(p, symbol, cur);
        p = m_states[static_cast<size_t>(p)].link;
    }
    if (p == -1) {
        m_states[static_cast<size_t>(cur)].link = 0;
    } else {
        const int q = next(p, symbol);
        if (m_states[static_cast<size_t>(p)].len + 1 == m_states[static_cast<size_t>(q)].len) {
            m_states[static_cast<size_t>(cur)].link = q;
        } else {
            const int clone = static_cast<int>(m_states.size());
            m_states.push_back({m_states[static_cast<size_t>(p)].len + 1,
                                m_states[static_cast<size_t>(q)].link, -1});
            for (int e = m_states[static_cast<size_t>(q)].firstEdge; e >= 0;
                 e = m_edges[static_cast<size_t>(e)].next) {
                const Edge edge = m_edges[static_cast<size_t>(e)];
                addEdge(clone, edge.symbol, edge.target);
            }
            while (p != -1 && next(p, symbol) == q) {
                setNext(p, symbol, clone);
                p = m_states[static_cast<size_t>(p)].link;
            }
            m_states[static_cast<size_t>(q)].link = clone;
            m_states[static_cast<size_t>(cur)].link = clone;
        }
    }
    m_last = cur;
}

void SuffixAutomaton::addLine(std::string_view line) {
    for (char c : line)
        extend(static_cast<unsigned char>(c));
    extend(kSeparator);
}

bool SuffixAutomaton::contains(std::string_view text) const {
    int state = 0;
    for (char c : text) {
        state = next(state, static_cast<unsigned char>(c));
        if (state < 0)
            return false;
    }
    return true;
}
