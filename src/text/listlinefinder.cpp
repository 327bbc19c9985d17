#include "text/listlinefinder.h"

#include "text/asciicase.h"

#include <algorithm>

namespace {

// Searches for values the lists left out may read the lines this many times over.
constexpr qsizetype searchesOfAllLines = 64;

} // namespace

ListLineFinder::ListLineFinder(const QList<QByteArray> &lines) {
    m_exact.reserve(lines.size());
    m_starts.reserve(std::size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!m_exact.contains(lines.at(i)))
            m_exact.insert(lines.at(i), int(i));
        m_starts.push_back(m_text.size());
        m_text += AsciiCase::lower(lines.at(i));
        m_text += '\0';
    }
    m_budget = searchesOfAllLines * (m_text.size() + 1);
}

int ListLineFinder::lineOf(const QByteArray &value) {
    const auto exact = m_exact.constFind(value);
    if (exact != m_exact.cend())
        return *exact;
    // An empty value is never folded into a line; one with a NUL spans none.
    if (value.isEmpty() || value.contains('\0') || m_budget <= 0)
        return -1;
    const qsizetype at = m_text.indexOf(AsciiCase::lower(value));
    m_budget -= at < 0 ? m_text.size() : at + value.size();
    if (at < 0)
        return -1;
    return int(std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - m_starts.cbegin()) - 1;
}
