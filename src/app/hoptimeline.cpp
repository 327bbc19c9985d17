#include "app/hoptimeline.h"

#include "app/timelineheader.h"
#include "app/waterfalldelegate.h"
#include "http/curlcommand.h"
#include "http/hopphases.h"
#include "http/hoptiming.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace {

QString millis(qint64 micros) {
    if (micros < 0)
        return QStringLiteral("-");
    return QString::number(double(micros) / 1000.0, 'f', 1);
}

QString protocolOf(const HopTiming &hop) {
    if (!hop.tls)
        return QStringLiteral("http");
    return hop.tlsVersion.isEmpty()
               ? QStringLiteral("https")
               : QStringLiteral("https ") + QString::fromLatin1(hop.tlsVersion);
}

const char *const phaseNames[] = {"lookup", "connect", "TLS", "wait", "download"};

// The words for where a cut hop stopped, by HopPhases::Phase; sending counts as the wait.
const char *const cutNames[] = {"lookup", "connect", "TLS", "wait", "wait", "download"};

QString statusText(const HopTiming &hop) {
    QString text = hop.statusCode > 0 ? QString::number(hop.statusCode) : QString();
    if (hop.end == HopTiming::End::Failed && hop.error > 0 && hop.error != hop.statusCode) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QStringLiteral("failed: #%1").arg(hop.error);
    } else if (hop.end == HopTiming::End::Aborted) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QStringLiteral("cancelled");
    }
    return text;
}

QString endText(const HopTiming &hop, const HopPhases &p) {
    const QString where = p.cut < HopPhases::PhaseCount
                              ? QStringLiteral(" during ") + QLatin1String(cutNames[p.cut])
                              : QString();
    switch (hop.end) {
    case HopTiming::End::Failed:
        return hop.error > 0 && hop.error != hop.statusCode
                   ? QStringLiteral("failed (#%1)").arg(hop.error) + where
                   : QString();
    case HopTiming::End::Aborted:
        return QStringLiteral("cancelled") + where;
    default:
        return QString();
    }
}

// A cell that sorts by its SortRole, so figures sort as numbers.
class TimelineItem final : public QTableWidgetItem {
public:
    bool operator<(const QTableWidgetItem &other) const override {
        const QVariant a = data(HopTimeline::SortRole);
        const QVariant b = other.data(HopTimeline::SortRole);
        if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
            return a.toDouble() < b.toDouble();
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

HopTimeline::HopTimeline(QWidget *parent)
    : QTableWidget(0, ColumnCount, parent), m_clock(new QTimer(this)) {
    setObjectName(QStringLiteral("HopTimeline"));
    setAccessibleName(QStringLiteral("Timeline of the requests"));
    QStringList labels(ColumnCount);
    labels[Address] = QStringLiteral("Address");
    labels[Status] = QStringLiteral("Status");
    labels[Waterfall] = QStringLiteral("Waterfall");
    labels[Protocol] = QStringLiteral("Protocol");
    labels[Remote] = QStringLiteral("Remote");
    labels[HeaderBytes] = QStringLiteral("Header");
    labels[DocumentBytes] = QStringLiteral("Document");
    labels[Lookup] = QStringLiteral("Lookup ms");
    labels[Connected] = QStringLiteral("Connected ms");
    labels[TlsDone] = QStringLiteral("TLS ms");
    labels[RequestSent] = QStringLiteral("Sent ms");
    labels[FirstByte] = QStringLiteral("First byte ms");
    labels[LastByte] = QStringLiteral("Last byte ms");
    setHorizontalHeaderLabels(labels);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab goes on to the detail pane; the arrows move within the table.
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setHorizontalHeader(new TimelineHeader(this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortBy(column); });
    setColumnWidth(Address, 200);
    setColumnWidth(Status, 50);
    setColumnWidth(Waterfall, 220);
    setItemDelegateForColumn(Waterfall, new WaterfallDelegate(this));
    // A running hop's bar grows between its phase changes too.
    m_clock->setInterval(200);
    connect(m_clock, &QTimer::timeout, this, [this] { tick(); });
}

QSize HopTimeline::minimumSizeHint() const {
    const int frame = 2 * frameWidth();
    return {QTableWidget::minimumSizeHint().width(),
            frame + horizontalHeader()->sizeHint().height() +
                shownRows * verticalHeader()->defaultSectionSize() +
                horizontalScrollBar()->sizeHint().height()};
}

void HopTimeline::clearHops() {
    m_clock->stop();
    m_runningIndex = -1;
    setRowCount(0);
    m_hops.clear();
    m_scale = 1;
    m_firstStartMs = 0;
    Q_EMIT changed();
}

int HopTimeline::rowOf(int index) const {
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *cell = item(row, Address);
        if (cell && cell->data(HopIndexRole).toInt() == index)
            return row;
    }
    return -1;
}

void HopTimeline::showHop(int index, const HopTiming &hop) {
    if (index < 0)
        return;
    while (m_hops.size() <= index) {
        const int row = rowCount();
        insertRow(row);
        for (int column = 0; column < ColumnCount; ++column) {
            auto *cell = new TimelineItem;
            if (column != Address && column != Remote && column != Protocol && column != Waterfall)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(row, column, cell);
        }
        item(row, Address)->setData(HopIndexRole, int(m_hops.size()));
        m_hops.append(HopTiming());
    }
    m_hops[index] = hop;
    if (index == 0)
        m_firstStartMs = hop.started.toMSecsSinceEpoch();
    qint64 now = -1;
    if (hop.ended < 0) {
        m_runningIndex = index;
        m_running = hop;
        now = std::max<qint64>(0, hop.started.msecsTo(QDateTime::currentDateTimeUtc()) * 1000);
        if (!m_clock->isActive())
            m_clock->start();
    } else if (index == m_runningIndex) {
        m_runningIndex = -1;
        m_clock->stop();
    }
    fillRow(index, hop, now);
}

void HopTimeline::tick() {
    if (m_runningIndex < 0 || m_runningIndex >= rowCount()) {
        m_clock->stop();
        return;
    }
    fillRow(m_runningIndex, m_running,
            std::max<qint64>(0, m_running.started.msecsTo(QDateTime::currentDateTimeUtc()) * 1000));
}

void HopTimeline::fillRow(int hopIndex, const HopTiming &shownHop, qint64 now) {
    const int index = rowOf(hopIndex);
    if (index < 0)
        return;
    // A running hop is drawn as cut now: its current phase reaches the present moment, and the
    // scale with it, so the phases so far keep their share of the width.
    HopTiming hop = shownHop;
    const bool running = hop.ended < 0;
    if (running && now >= 0)
        hop.ended = std::max(now, std::max({hop.lookupDone, hop.connected, hop.tlsDone,
                                            hop.requestSent, hop.firstByte, hop.lastByte}));
    const qint64 offset =
        hopIndex == 0
            ? 0
            : std::max<qint64>(0, hop.started.toMSecsSinceEpoch() - m_firstStartMs) * 1000;
    // A cut hop's bar runs to its end in the phase it was cut in. Sending the request is drawn as
    // part of the wait, as browsers draw it.
    const HopPhases p = HopPhases::of(hop);
    const qint64 waitEnd =
        p.cut == HopPhases::Send ? p.end(HopPhases::Send) : p.end(HopPhases::Wait);
    const qint64 end = p.end(HopPhases::Receive);
    QStringList texts(ColumnCount);
    // The address actually requested, with its port; the log keeps its own form of it.
    texts[Address] = QString::fromUtf8(hop.url.isEmpty() ? hop.address : hop.url);
    texts[Status] = statusText(hop);
    texts[Protocol] = protocolOf(hop);
    if (!hop.remoteAddress.isEmpty())
        texts[Remote] = QString::fromLatin1(hop.remoteAddress) + QLatin1Char(':') +
                        QString::number(hop.remotePort);
    texts[HeaderBytes] = QString::number(hop.headerBytes);
    texts[DocumentBytes] = QString::number(hop.documentBytes);
    texts[Lookup] = millis(hop.lookupDone);
    texts[Connected] = millis(hop.connected);
    texts[TlsDone] = millis(hop.tlsDone);
    texts[RequestSent] = millis(hop.requestSent);
    texts[FirstByte] = millis(hop.firstByte);
    texts[LastByte] = millis(hop.lastByte);
    // Sort keys: the figures as numbers (a missing one first), the waterfall by its start.
    QList<qint64> figures(ColumnCount, -1);
    figures[HeaderBytes] = hop.headerBytes;
    figures[DocumentBytes] = hop.documentBytes;
    figures[Lookup] = hop.lookupDone;
    figures[Connected] = hop.connected;
    figures[TlsDone] = hop.tlsDone;
    figures[RequestSent] = hop.requestSent;
    figures[FirstByte] = hop.firstByte;
    figures[LastByte] = hop.lastByte;
    figures[Waterfall] = offset;
    figures[Status] = hop.statusCode;
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem *cell = item(index, column);
        cell->setText(texts.at(column));
        if (column != Address && column != Remote && column != Protocol)
            cell->setData(SortRole, double(figures.at(column)));
    }
    QString addressTip = texts[Address];
    if (!hop.url.isEmpty() && hop.url != hop.address)
        addressTip += QStringLiteral("\nin the log: ") + QString::fromUtf8(hop.address);
    item(index, Address)->setToolTip(addressTip);
    // Phase ends; a phase that did not happen keeps the previous end (its bar has no length).
    const QVariantList marks = {
        offset, p.end(HopPhases::Lookup), p.end(HopPhases::Connect), p.end(HopPhases::Tls), waitEnd,
        end};
    item(index, Waterfall)->setData(WaterfallRole, marks);
    // An error page is an answer, told by its status; the cap marks a transfer that failed.
    const bool transferFailed =
        hop.end == HopTiming::End::Failed && hop.error > 0 && hop.error != hop.statusCode;
    item(index, Waterfall)
        ->setData(OutcomeRole,
                  int(transferFailed || hop.end != HopTiming::End::Failed ? hop.end
                                                                          : HopTiming::End::Done));
    // The bar's phases in words: lookup, connect, TLS, wait (request sent until the first byte)
    // and download, each as long as it took; then how a cut hop ended and where.
    QStringList phases;
    qint64 from = 0;
    for (int phase = 0; phase < 5; ++phase) {
        const qint64 to = marks.at(phase + 1).toLongLong();
        if (to < 0)
            continue;
        phases.append(QLatin1String(phaseNames[phase]) + QLatin1Char(' ') +
                      millis(std::max<qint64>(0, to - from)) + QStringLiteral(" ms"));
        from = std::max(from, to);
    }
    QString tip = phases.join(QStringLiteral(", "));
    const QString ending = running ? QStringLiteral("running") : endText(hop, p);
    if (!ending.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("; ")) + ending;
    item(index, Waterfall)->setToolTip(tip);
    // What a screen reader says for the bar, and for a status that is a failure.
    item(index, Waterfall)->setData(Qt::AccessibleTextRole, tip);
    item(index, Status)->setToolTip(ending);
    item(index, Status)->setData(Qt::AccessibleDescriptionRole, ending);
    const qint64 reach = offset + std::max<qint64>(0, from);
    if (reach > m_scale) {
        m_scale = reach;
        viewport()->update();
        horizontalHeader()->viewport()->update();
    }
    if (m_sortColumn >= 0 && !running)
        sortItems(m_sortColumn, m_sortOrder);
    Q_EMIT changed();
}

void HopTimeline::sortBy(int column) {
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    m_sortColumn = column;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, m_sortOrder);
    sortItems(column, m_sortOrder);
}

const HopTiming *HopTimeline::selectedHopTiming() const {
    const int index = selectedHop();
    return index >= 0 && index < m_hops.size() ? &m_hops.at(index) : nullptr;
}

int HopTimeline::selectedHop() const {
    const int row = currentRow() >= 0 ? currentRow() : (rowCount() > 0 ? 0 : -1);
    if (row < 0 || !item(row, Address))
        return -1;
    return item(row, Address)->data(HopIndexRole).toInt();
}

QString HopTimeline::selectedRowsText() const {
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty() && currentRow() >= 0)
        rows.append(currentRow());
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const int row : std::as_const(rows)) {
        QStringList cells;
        for (int column = 0; column < ColumnCount; ++column) {
            const QTableWidgetItem *cell = item(row, column);
            cells.append(!cell ? QString() : column == Waterfall ? cell->toolTip() : cell->text());
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QString HopTimeline::selectedAddress() const {
    const int hop = selectedHop();
    return hop < 0 ? QString() : item(rowOf(hop), Address)->text();
}

QString HopTimeline::selectedCurlCommand() const {
    const int hop = selectedHop();
    return hop < 0 ? QString() : QString::fromUtf8(CurlCommand::of(m_hops.at(hop)));
}

void HopTimeline::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedRowsText();
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void HopTimeline::contextMenuEvent(QContextMenuEvent *event) {
    if (rowCount() == 0)
        return;
    const int row = rowAt(event->pos().y());
    if (row >= 0 && !selectionModel()->isRowSelected(row, QModelIndex()))
        selectRow(row);
    QMenu menu(this);
    auto copy = [](const QString &text) {
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
    };
    menu.addAction(QStringLiteral("Copy Row"), this, [this, copy] { copy(selectedRowsText()); });
    menu.addAction(QStringLiteral("Copy Address"), this, [this, copy] { copy(selectedAddress()); });
    menu.addAction(QStringLiteral("Copy as curl Command"), this,
                   [this, copy] { copy(selectedCurlCommand()); });
    menu.exec(event->globalPos());
}
