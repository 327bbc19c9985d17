#include "text/urlhistory.h"

#include "text/addressreader.h"
#include "text/asciicase.h"

#include <algorithm>
#include <numeric>

UrlHistory::UrlHistory(QObject *parent) : QAbstractListModel(parent) {}

int UrlHistory::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant UrlHistory::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const QByteArray &entry = m_entries.at(index.row());
    if (role == Qt::DisplayRole && entry.size() > displayBound)
        return QString::fromUtf8(entry.left(displayBound)) + QChar(0x2026);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromUtf8(entry);
    return {};
}

QByteArray UrlHistory::sortKey(const QByteArray &entry) {
    unsigned char high = 0;
    bool upper = false;
    for (char c : entry) {
        high |= static_cast<unsigned char>(c) & 0x80;
        upper |= AsciiCase::isUpper(c);
    }
    if (high)
        return QString::fromUtf8(entry).toCaseFolded().toUtf8();
    // Most addresses are written in small letters: then the entry is its own key (shared).
    return upper ? AsciiCase::lower(entry) : entry;
}

qsizetype UrlHistory::sortedPosition(const QByteArray &key) const {
    // After every entry that sorts equal, so entries keep the order in which they came.
    return std::upper_bound(m_keys.cbegin(), m_keys.cend(), key) - m_keys.cbegin();
}

bool UrlHistory::storable(const QByteArray &entry) {
    return !entry.contains('\r') && !entry.contains('\n') && !entry.contains('\0');
}

bool UrlHistory::add(const QByteArray &typed, bool ignoreCase) {
    if (!storable(typed))
        return false;
    // The list shows what the file will keep: never a password.
    const QByteArray address = typed.contains('@') ? AddressReader::withoutPassword(typed) : typed;
    for (const QByteArray &entry : std::as_const(m_entries)) {
        if (ignoreCase ? AsciiCase::equalIgnoringCase(entry, address) : entry == address)
            return false;
    }
    QByteArray key = sortKey(address);
    const qsizetype row = sortedPosition(key);
    beginInsertRows(QModelIndex(), int(row), int(row));
    m_entries.insert(row, address);
    m_keys.insert(row, std::move(key));
    endInsertRows();
    return true;
}

void UrlHistory::setEntries(const QList<QByteArray> &given) {
    QList<QByteArray> entries = given;
    entries.removeIf([](const QByteArray &e) { return !storable(e); });
    // Inserting one by one at the sorted place is a stable sort; do it in one pass.
    QList<QByteArray> keys;
    keys.reserve(entries.size());
    for (const QByteArray &e : entries)
        keys.append(sortKey(e));
    beginResetModel();
    // A file this program wrote is sorted already.
    if (std::is_sorted(keys.cbegin(), keys.cend())) {
        m_entries = entries;
        m_keys = std::move(keys);
    } else {
        std::vector<qsizetype> order(size_t(entries.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&keys](qsizetype a, qsizetype b) { return keys.at(a) < keys.at(b); });
        m_entries.clear();
        m_keys.clear();
        m_entries.reserve(entries.size());
        m_keys.reserve(entries.size());
        for (qsizetype i : order) {
            m_entries.append(entries.at(i));
            m_keys.append(std::move(keys[i]));
        }
    }
    endResetModel();
}

void UrlHistory::clear() {
    beginResetModel();
    m_entries.clear();
    m_keys.clear();
    endResetModel();
}

QList<QByteArray> UrlHistory::entriesForFile() const {
    QList<QByteArray> out;
    out.reserve(m_entries.size());
    for (const QByteArray &e : m_entries)
        out.append(e.contains('@') ? AddressReader::withoutPassword(e) : e);
    return out;
}
