#include "browser/duplicatefilter.h"

#include "text/asciicase.h"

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
    // About four bits per expected byte keeps the table sparse; at least 64 Ki bits.
    std::uint64_t bits = 1 << 16;
    while (bits < static_cast<std::uint64_t>(expectedBytes) * 4)
        bits <<= 1;
    m_bits.assign(bits / 64, 0);
    m_bitMask = bits - 1;
}

DuplicateFilter::~DuplicateFilter() = default;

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

void DuplicateFilter::addLine(const QByteArray &lowered) {
    m_exact.insert(lowered);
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
    if (m_exact.contains(lowered))
        return false;
    // A value of a full piece or more whose pieces are not all in the table occurs in no line.
    const bool decided = lowered.size() >= kPiece && !mayOccur(lowered);
    if (!decided && !m_lines.empty() && contains(lowered))
        return false;
    addLine(lowered);
    return true;
}
