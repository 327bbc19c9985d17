#include "text/duplicatefilter.h"

#include "text/asciicase.h"

#include <QHashFunctions>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The bit of an 8-byte piece: multiplicative hashing, the top bits of the product.
std::uint64_t pieceBit(const char *at, int shift) {
    std::uint64_t piece;
    std::memcpy(&piece, at, sizeof piece);
    // Folding the halves first lets every byte reach the product's top bits.
    piece ^= piece >> 29;
    return (piece * 0x9E3779B97F4A7C15ULL) >> shift;
}

// Bytes searched in the lines' text may reach this multiple of the bytes offered so far; beyond
// it the automaton takes over, which keeps the whole filter linear.
constexpr qsizetype searchFactor = 4;

} // namespace

DuplicateFilter::DuplicateFilter(qsizetype expectedBytes) {
    // About one or two bits per expected byte: sparse enough for few false hits on lists of
    // addresses (which repeat most of their pieces), small enough to stay in the cache; at least
    // 64 Ki bits.
    std::uint64_t bits = 1 << 16;
    while (bits < static_cast<std::uint64_t>(expectedBytes))
        bits <<= 1;
    m_bits.assign(bits / 64, 0);
    m_bitShift = 64;
    for (std::uint64_t b = bits; b > 1; b >>= 1)
        --m_bitShift;
    m_text.reserve(static_cast<std::size_t>(expectedBytes + expectedBytes / 8));
}

DuplicateFilter::~DuplicateFilter() = default;

std::string_view DuplicateFilter::line(std::size_t index) const {
    const std::size_t start = m_lineStarts[index];
    const std::size_t end =
        index + 1 < m_lineStarts.size() ? m_lineStarts[index + 1] : m_text.size();
    return std::string_view(m_text).substr(start, end - start - 1);
}

bool DuplicateFilter::isExactRepeat(std::string_view lowered, std::size_t hash) const {
    if (m_exact.empty())
        return false;
    const std::size_t mask = m_exact.size() - 1;
    for (std::size_t i = hash & mask; m_exact[i].line != 0; i = (i + 1) & mask) {
        if (m_exact[i].hash == hash && line(m_exact[i].line - 1) == lowered)
            return true;
    }
    return false;
}

void DuplicateFilter::addExact(std::size_t hash, std::uint32_t line) {
    // Kept at most half full.
    if (2 * (m_lineStarts.size() + 1) > m_exact.size()) {
        std::vector<ExactSlot> table(std::max<std::size_t>(64, 2 * m_exact.size()), {0, 0});
        const std::size_t mask = table.size() - 1;
        for (const ExactSlot &slot : m_exact) {
            if (slot.line == 0)
                continue;
            std::size_t i = slot.hash & mask;
            while (table[i].line != 0)
                i = (i + 1) & mask;
            table[i] = slot;
        }
        m_exact.swap(table);
    }
    const std::size_t mask = m_exact.size() - 1;
    std::size_t i = hash & mask;
    while (m_exact[i].line != 0)
        i = (i + 1) & mask;
    m_exact[i] = {hash, line + 1};
}

bool DuplicateFilter::mayOccur(std::string_view lowered) const {
    // Testing from the end first: addresses differ most in their last part.
    const char *data = lowered.data();
    for (auto i = static_cast<std::ptrdiff_t>(lowered.size()) - kPiece; i >= 0; --i) {
        const std::uint64_t h = pieceBit(data + i, m_bitShift);
        if (!(m_bits[h >> 6] & (std::uint64_t(1) << (h & 63))))
            return false;
    }
    return true;
}

bool DuplicateFilter::contains(std::string_view lowered) {
    const auto textSize = static_cast<qsizetype>(m_text.size());
    if (!m_automaton && lowered.find('\0') == std::string_view::npos &&
        m_searched + textSize <= searchFactor * m_offered) {
        m_searched += textSize;
        return m_text.find(lowered) != std::string::npos;
    }
    if (!m_automaton) {
        m_automaton = std::make_unique<SuffixAutomaton>();
        m_automaton->reserve(textSize);
        for (std::size_t i = 0; i < m_lineStarts.size(); ++i)
            m_automaton->addLine(line(i));
    }
    return m_automaton->contains(lowered);
}

void DuplicateFilter::addLine(std::string_view lowered, std::size_t hash) {
    addExact(hash, static_cast<std::uint32_t>(m_lineStarts.size()));
    m_lineStarts.push_back(m_text.size());
    m_text.append(lowered);
    m_text.push_back('\0');
    if (m_automaton)
        m_automaton->addLine(lowered);
    const char *data = lowered.data();
    for (std::size_t i = 0; i + kPiece <= lowered.size(); ++i) {
        const std::uint64_t h = pieceBit(data + i, m_bitShift);
        m_bits[h >> 6] |= std::uint64_t(1) << (h & 63);
    }
}

bool DuplicateFilter::take(const QByteArray &value) {
    if (value.isEmpty())
        return true;
    m_offered += value.size() + 1;
    m_lowered.assign(value.constData(), static_cast<std::size_t>(value.size()));
    for (char &c : m_lowered)
        c = AsciiCase::lowerByte(c);
    const std::string_view lowered(m_lowered);
    const std::size_t hash = qHashBits(lowered.data(), lowered.size());
    if (isExactRepeat(lowered, hash))
        return false;
    // A value of a full piece or more whose pieces are not all in the table occurs in no line.
    const bool decided = lowered.size() >= kPiece && !mayOccur(lowered);
    if (!decided && !m_lineStarts.empty() && contains(lowered))
        return false;
    addLine(lowered, hash);
    return true;
}
