#include "text/urlhistory.h"

#include "http/addressreader.h"
#include "text/asciicase.h"

#include <algorithm>
#include <numeric>

UrlHistory::UrlHistory(QObject *parent) : QAbstractListModel(parent) {}

int UrlHistory::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant UrlHistory::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_display.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_display.at(index.row());
    return {};
}

qsizetype UrlHistory::sortedPosition(const QString &display) const {
    // After every entry that sorts equal, so entries keep the order in which they came.
    const auto it = std::upper_bound(
        m_display.cbegin(), m_display.cend(), display,
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return it - m_display.cbegin();
}

bool UrlHistory::add(const QByteArray &address, bool ignoreCase) {
    for (const QByteArray &entry : std::as_const(m_entries)) {
        if (ignoreCase ? AsciiCase::equalIgnoringCase(entry, address) : entry == address)
            return false;
    }
    const QString display = QString::fromUtf8(address);
    const qsizetype row = sortedPosition(display);
    beginInsertRows(QModelIndex(), int(row), int(row));
    m_entries.insert(row, address);
    m_display.insert(row, display);
    endInsertRows();
    return true;
}

void UrlHistory::setEntries(const QList<QByteArray> &entries) {
    // Inserting one by one at the sorted place is a stable sort; do it in one pass.
    QList<QString> display;
    display.reserve(entries.size());
    for (const QByteArray &e : entries)
        display.append(QString::fromUtf8(e));
    std::vector<qsizetype> order(size_t(entries.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&display](qsizetype a, qsizetype b) {
        return display.at(a).compare(display.at(b), Qt::CaseInsensitive) < 0;
    });
    beginResetModel();
    m_entries.clear();
    m_display.clear();
    m_entries.reserve(entries.size());
    m_display.reserve(entries.size());
    for (qsizetype i : order) {
        m_entries.append(entries.at(i));
        m_display.append(display.at(i));
    }
    endResetModel();
}

void UrlHistory::clear() {
    beginResetModel();
    m_entries.clear();
    m_display.clear();
    endResetModel();
}

QList<QByteArray> UrlHistory::entriesForFile() const {
    QList<QByteArray> out;
    out.reserve(m_entries.size());
    for (const QByteArray &e : m_entries)
        out.append(AddressReader::withoutPassword(e));
    return out;
}
