#include "app/hoptimeline.h"

#include "app/waterfalldelegate.h"
#include "http/hopphases.h"
#include "http/hoptiming.h"

#include <QHeaderView>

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

} // namespace

HopTimeline::HopTimeline(QWidget *parent) : QTableWidget(0, ColumnCount, parent) {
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
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setColumnWidth(Address, 200);
    setColumnWidth(Status, 50);
    setColumnWidth(Waterfall, 220);
    setItemDelegateForColumn(Waterfall, new WaterfallDelegate(this));
}

void HopTimeline::clearHops() {
    setRowCount(0);
    m_scale = 1;
    m_firstStartMs = 0;
}

void HopTimeline::showHop(int index, const HopTiming &hop) {
    if (index < 0)
        return;
    if (index >= rowCount())
        setRowCount(index + 1);
    if (index == 0)
        m_firstStartMs = hop.started.toMSecsSinceEpoch();
    const qint64 offset =
        index == 0 ? 0
                   : std::max<qint64>(0, hop.started.toMSecsSinceEpoch() - m_firstStartMs) * 1000;
    // A cut hop's bar runs to its end in the phase it was cut in. Sending the request is drawn as
    // part of the wait, as browsers draw it.
    const HopPhases p = HopPhases::of(hop);
    const qint64 waitEnd =
        p.cut == HopPhases::Send ? p.end(HopPhases::Send) : p.end(HopPhases::Wait);
    const qint64 end = p.end(HopPhases::Receive);
    QStringList texts(ColumnCount);
    texts[Address] = QString::fromUtf8(hop.address);
    texts[Status] = hop.statusCode > 0 ? QString::number(hop.statusCode) : QString();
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
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem *cell = item(index, column);
        if (!cell) {
            cell = new QTableWidgetItem;
            if (column != Address && column != Remote && column != Protocol && column != Waterfall)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(index, column, cell);
        }
        cell->setText(texts.at(column));
    }
    item(index, Address)->setToolTip(QString::fromUtf8(hop.address));
    // Phase ends; a phase that did not happen keeps the previous end (its bar has no length).
    const QVariantList marks = {
        offset, p.end(HopPhases::Lookup), p.end(HopPhases::Connect), p.end(HopPhases::Tls), waitEnd,
        end};
    item(index, Waterfall)->setData(WaterfallRole, marks);
    // The bar's phases in words: lookup, connect, TLS, wait (request sent until the first byte)
    // and download, each as long as it took.
    static const char *const phaseNames[] = {"lookup", "connect", "TLS", "wait", "download"};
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
    item(index, Waterfall)->setToolTip(phases.join(QStringLiteral(", ")));
    const qint64 reach = offset + std::max<qint64>(0, from);
    if (reach > m_scale) {
        m_scale = reach;
        viewport()->update();
    }
}
