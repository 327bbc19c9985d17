#pragma once

#include "text/suffixautomaton.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The duplicate rule of the element lists: a value is a duplicate when it occurs, ignoring the
// case of ASCII letters, inside any line taken so far (equal to it, or a substring of it). An empty
// value is never a duplicate. A value that is not a duplicate is taken as the new last line.
//
// Cost is linear in the total length of the values, with a small constant for the usual lists:
// - exact repeats are answered by a set of the whole lines;
// - every 8-byte piece of every line sets a bit in a bit table; a value with a piece whose bit is
//   clear occurs in no line, which settles nearly every new address with a few bit reads;
// - the rest (true substrings, short values, the rare value whose pieces all collide) are searched
//   in the lines' text while the bytes searched stay within a fixed multiple of the bytes taken,
//   and past that in a suffix automaton over all lines, built once and kept from then on.
class DuplicateFilter final {
public:
    // expectedBytes sizes the bit table; any amount of values may follow.
    explicit DuplicateFilter(qsizetype expectedBytes = 0);
    ~DuplicateFilter();

    // Tests the value and takes it when it is not a duplicate. Returns whether it was taken.
    bool take(const QByteArray &value);
    // Whether the filter has changed to the suffix automaton.
    bool usesAutomaton() const { return m_automaton != nullptr; }

private:
    static constexpr int kPiece = 8;

    std::string_view line(std::size_t index) const;
    bool mayOccur(std::string_view lowered) const;
    // The exact-repeat set: open addressing over line numbers, keyed by a hash of the whole line.
    bool isExactRepeat(std::string_view lowered, std::size_t hash) const;
    void addExact(std::size_t hash, std::uint32_t line);
    bool contains(std::string_view lowered);
    void addLine(std::string_view lowered, std::size_t hash);

    struct ExactSlot {
        std::size_t hash;
        std::uint32_t line; // line number + 1; 0 is free
    };
    std::vector<ExactSlot> m_exact;
    // The lines' lowered text, each line followed by a NUL (searched for values without a NUL),
    // and where each line starts in it. Empty lines are left out.
    std::string m_text;
    std::vector<std::size_t> m_lineStarts;
    std::string m_lowered; // scratch
    std::vector<std::uint64_t> m_bits;
    int m_bitShift; // 64 minus the table's bits in powers of two
    qsizetype m_searched = 0;
    qsizetype m_offered = 0;
    std::unique_ptr<SuffixAutomaton> m_automaton;
};
