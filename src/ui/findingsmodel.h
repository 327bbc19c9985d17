#pragma once

#include "text/findingrow.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <vector>

// Rows of findings as a table, showing those of one category or all of them. The rows shown are
// an index over the rows held, so a page's hundred thousand findings filter in one pass.
class FindingsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    FindingsModel(const QStringList &headers, QObject *parent);

    // `total`: how many there are when more than the rows held (FindingRow::maxRows).
    void setRows(QList<FindingRow> rows, qsizetype total = -1);
    qsizetype total() const { return m_total; }
    // Shows the rows of that category; an empty one shows all.
    void setCategory(const QByteArray &category);
    const QByteArray &category() const { return m_category; }
    // The row shown at `row`.
    const FindingRow &shownRow(int row) const;
    int heldRows() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void filter();

    QStringList m_headers;
    QList<FindingRow> m_rows;
    qsizetype m_total = 0;
    QByteArray m_category;
    std::vector<int> m_shown;
};
