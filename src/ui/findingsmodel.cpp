#include "ui/findingsmodel.h"

#include <algorithm>

FindingsModel::FindingsModel(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers) {}

void FindingsModel::setRows(QList<FindingRow> rows, qsizetype total) {
    beginResetModel();
    m_rows = std::move(rows);
    m_total = std::max(total, m_rows.size());
    filter();
    endResetModel();
}

void FindingsModel::setCategory(const QByteArray &category) {
    if (category == m_category)
        return;
    beginResetModel();
    m_category = category;
    filter();
    endResetModel();
}

void FindingsModel::filter() {
    m_shown.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_category.isEmpty() || m_rows.at(i).category == m_category)
            m_shown.push_back(int(i));
    }
}

const FindingRow &FindingsModel::shownRow(int row) const {
    return m_rows.at(m_shown.at(std::size_t(row)));
}

int FindingsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

int FindingsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant FindingsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FindingRow &row = shownRow(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return row.cells.value(index.column());
    return {};
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return {};
}
