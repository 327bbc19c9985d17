#include "ui/findingsbox.h"

#include "ui/findingsmodel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// About six rows: the list above keeps most of the page.
constexpr int viewHeight = 140;
// A long address or message is cut here; its tooltip and the last column hold it whole.
constexpr int maxColumnWidth = 360;

} // namespace

FindingsBox::FindingsBox(const QString &title, const QStringList &headers, QWidget *parent)
    : QWidget(parent), m_model(new FindingsModel(headers, this)), m_filter(new QComboBox(this)),
      m_filterControls(new QWidget(this)), m_count(new QLabel(this)),
      m_close(new QToolButton(this)), m_view(new QTreeView(this)) {
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 2, 0, 0);
    box->setSpacing(2);
    auto *head = new QHBoxLayout;
    auto *caption = new QLabel(title, this);
    auto *filterBox = new QHBoxLayout(m_filterControls);
    filterBox->setContentsMargins(0, 0, 0, 0);
    auto *show = new QLabel(QStringLiteral("Show:"), m_filterControls);
    show->setBuddy(m_filter);
    filterBox->addWidget(show);
    filterBox->addWidget(m_filter);
    m_filter->setObjectName(QStringLiteral("FindingsFilter"));
    m_filter->setAccessibleName(title + QStringLiteral(": show"));
    m_count->setObjectName(QStringLiteral("FindingsCount"));
    m_close->setObjectName(QStringLiteral("FindingsClose"));
    m_close->setText(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close ") + title);
    m_close->setAutoRaise(true);
    head->addWidget(caption);
    head->addSpacing(12);
    head->addWidget(m_filterControls);
    head->addWidget(m_count);
    head->addStretch(1);
    head->addWidget(m_close);
    box->addLayout(head);
    m_view->setObjectName(QStringLiteral("FindingsView"));
    m_view->setAccessibleName(title);
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setFixedHeight(viewHeight);
    m_view->header()->setStretchLastSection(true);
    box->addWidget(m_view);
    hide();

    connect(m_filter, &QComboBox::activated, this, [this](int entry) { filterChosen(entry); });
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateCount(); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid())
                    return;
                const FindingRow::Place place = target(current.row());
                if (place.list >= 0)
                    emit lineCurrent(place.list, place.line);
            });
    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        const FindingRow::Place place = target(index.row());
        if (place.list >= 0)
            emit lineActivated(place.list, place.line);
    });
}

FindingRow::Place FindingsBox::target(int row) const {
    const QList<FindingRow::Place> &places = m_model->shownRow(row).places;
    for (const FindingRow::Place &place : places) {
        if (place.list == m_preferredList)
            return place;
    }
    return places.value(0);
}

void FindingsBox::addFilter(const QString &label, const QByteArray &category) {
    m_filter->addItem(label, category);
}

void FindingsBox::setRows(QList<FindingRow> rows, qsizetype total) {
    m_model->setRows(std::move(rows), total);
}

void FindingsBox::clear() {
    m_model->setRows({});
    m_filter->setCurrentIndex(0);
    m_model->setCategory(m_filter->currentData().toByteArray());
    hide();
}

void FindingsBox::filterChosen(int entry) {
    // The keyboard stays on the filter, to go through its entries.
    showCategory(m_filter->itemData(entry).toByteArray(), false);
}

void FindingsBox::showCategory(const QByteArray &category, bool focusRows) {
    const int entry = m_filter->findData(category);
    m_filter->setCurrentIndex(entry < 0 ? 0 : entry);
    m_model->setCategory(m_filter->currentData().toByteArray());
    show();
    // The last column stretches to the box's edge.
    for (int column = 0; column + 1 < m_model->columnCount(); ++column) {
        m_view->resizeColumnToContents(column);
        m_view->setColumnWidth(column, std::min(m_view->columnWidth(column), maxColumnWidth));
    }
    if (focusRows)
        m_view->setFocus(Qt::OtherFocusReason);
    if (m_model->rowCount() > 0)
        m_view->setCurrentIndex(m_model->index(0, 0));
}

void FindingsBox::updateCount() {
    QString text =
        QStringLiteral("%1 of %2 shown").arg(m_model->rowCount()).arg(m_model->heldRows());
    if (m_model->total() > m_model->heldRows())
        text += QStringLiteral(" (the first %1 of %2 are listed)")
                    .arg(m_model->heldRows())
                    .arg(m_model->total());
    m_count->setText(text);
}
