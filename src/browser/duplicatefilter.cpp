#include "browser/duplicatefilter.h"

#include "text/asciicase.h"

#include <QHashFunctions>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

std::uint64_t pieceHash(const char *at) {
    std::uint64_t piece;
    std::memcpy(&piece, at, sizeof piece);
    return mix(piece);
}

// Bytes searched in the lines' text may reach this multiple of the bytes offered so far; beyond
// it the automaton takes over, which keeps the whole filter linear.
constexpr qsizetype searchFactor = 4;

} // namespace

DuplicateFilter::DuplicateFilter(qsizetype expectedBytes) {
    // About two bits per expected byte: sparse enough for few false hits on lists of addresses
    // (which repeat most of their pieces), small enough to stay in the cache; at least 64 Ki bits.
    std::uint64_t bits = 1 << 16;
    while (bits < static_cast<std::uint64_t>(expectedBytes) * 2)
        bits <<= 1;
    m_bits.assign(bits / 64, 0);
    m_bitMask = bits - 1;
    m_text.reserve(expectedBytes + expectedBytes / 8);
}

DuplicateFilter::~DuplicateFilter() = default;

bool DuplicateFilter::isExactRepeat(const QByteArray &lowered, std::size_t hash) const {
    if (m_exactSlots.empty())
        return false;
    const std::size_t mask = m_exactSlots.size() - 1;
    for (std::size_t i = hash & mask; m_exactSlots[i] != 0; i = (i + 1) & mask) {
        if (m_exactHashes[i] == hash && m_lines[m_exactSlots[i] - 1] == lowered)
            return true;
    }
    return false;
}

void DuplicateFilter::addExact(std::size_t hash, std::uint32_t line) {
    // Kept at most half full.
    if (2 * (m_lines.size() + 1) > m_exactSlots.size()) {
        std::vector<std::uint32_t> table(std::max<std::size_t>(64, 2 * m_exactSlots.size()), 0);
        std::vector<std::size_t> hashes(table.size(), 0);
        const std::size_t mask = table.size() - 1;
        for (std::size_t k = 0; k < m_exactSlots.size(); ++k) {
            if (m_exactSlots[k] == 0)
                continue;
            std::size_t i = m_exactHashes[k] & mask;
            while (table[i] != 0)
                i = (i + 1) & mask;
            table[i] = m_exactSlots[k];
            hashes[i] = m_exactHashes[k];
        }
        m_exactSlots.swap(table);
        m_exactHashes.swap(hashes);
    }
    const std::size_t mask = m_exactSlots.size() - 1;
    std::size_t i = hash & mask;
    while (m_exactSlots[i] != 0)
        i = (i + 1) & mask;
    m_exactSlots[i] = line + 1;
    m_exactHashes[i] = hash;
}

bool DuplicateFilter::mayOccur(const QByteArray &lowered) const {
    // Testing from the end first: addresses differ most in their last part.
    const char *data = lowered.constData();
    for (qsizetype i = lowered.size() - kPiece; i >= 0; --i) {
        const std::uint64_t h = pieceHash(data + i) & m_bitMask;
        if (!(m_bits[h >> 6] & (std::uint64_t(1) << (h & 63))))
            return false;
    }
    return true;
}

bool DuplicateFilter::contains(const QByteArray &lowered) {
    if (!m_automaton && !lowered.contains('\0') &&
        m_searched + m_text.size() <= searchFactor * m_offered) {
        m_searched += m_text.size();
        const std::string_view text(m_text.constData(), static_cast<size_t>(m_text.size()));
        return text.find(
                   std::string_view(lowered.constData(), static_cast<size_t>(lowered.size()))) !=
               std::string_view::npos;
    }
    if (!m_automaton) {
        m_automaton = std::make_unique<SuffixAutomaton>();
        m_automaton->reserve(m_text.size());
        for (const QByteArray &line : m_lines)
            m_automaton->addLine(line);
        m_text = QByteArray();
    }
    return m_automaton->contains(lowered);
}

void DuplicateFilter::addLine(const QByteArray &lowered, std::size_t hash) {
    addExact(hash, static_cast<std::uint32_t>(m_lines.size()));
    m_lines.push_back(lowered);
    if (m_automaton) {
        m_automaton->addLine(lowered);
    } else {
        m_text.append(lowered);
        m_text.append('\0');
    }
    const char *data = lowered.constData();
    for (qsizetype i = 0; i + kPiece <= lowered.size(); ++i) {
        const std::uint64_t h = pieceHash(data + i) & m_bitMask;
        m_bits[h >> 6] |= std::uint64_t(1) << (h & 63);
    }
}

bool DuplicateFilter::take(const QByteArray &value) {
    if (value.isEmpty())
        return true;
    m_offered += value.size() + 1;
    const QByteArray lowered = AsciiCase::lower(value);
    const std::size_t hash = qHashBits(lowered.constData(), static_cast<size_t>(lowered.size()));
    if (isExactRepeat(lowered, hash))
        return false;
    // A value of a full piece or more whose pieces are not all in the table occurs in no line.
    const bool decided = lowered.size() >= kPiece && !mayOccur(lowered);
    if (!decided && !m_lines.empty() && contains(lowered))
        return false;
    addLine(lowered, hash);
    return true;
}
