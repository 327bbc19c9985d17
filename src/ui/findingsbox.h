#pragma once

#include "text/findingrow.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class FindingsModel;
class QComboBox;
class QLabel;
class QToolButton;
class QTreeView;

// A box of findings under a list, one row each, filtered by category: closed until a count of a
// summary or its filter opens it. Moving through the rows follows each row's list line, and
// activating a row (Enter, a double click) goes to that line.
class FindingsBox final : public QWidget {
    Q_OBJECT
public:
    FindingsBox(const QString &title, const QStringList &headers, QWidget *parent);

    // A filter entry; the first added is what the box shows when opened without a category.
    void addFilter(const QString &label, const QByteArray &category);
    // `total`: how many there are when more than FindingRow::maxRows.
    void setRows(QList<FindingRow> rows, qsizetype total = -1);
    // The list a row leads to when several show it (the box's own page's); else its first place.
    void setPreferredList(int list) { m_preferredList = list; }
    // Drops the rows and closes the box.
    void clear();
    // Opens the box on the rows of that category (its filter entry), the first of them current
    // and, unless told otherwise, focused.
    void showCategory(const QByteArray &category, bool focusRows = true);

    QComboBox *filter() const { return m_filter; }
    // "Show:" and the filter, in the box's head unless placed elsewhere (beside the summary whose
    // counts it filters by).
    QWidget *filterControls() const { return m_filterControls; }
    QTreeView *view() const { return m_view; }
    FindingsModel *model() const { return m_model; }
    QLabel *countLabel() const { return m_count; }

Q_SIGNALS:
    void lineCurrent(int list, int line);
    void lineActivated(int list, int line);

private:
    void filterChosen(int entry);
    // The place a shown row leads to; none (list -1) when it has no place.
    FindingRow::Place target(int row) const;
    void updateCount();

    FindingsModel *m_model;
    QComboBox *m_filter;
    QWidget *m_filterControls;
    QLabel *m_count;
    QToolButton *m_close;
    QTreeView *m_view;
    int m_preferredList = -1;
};
