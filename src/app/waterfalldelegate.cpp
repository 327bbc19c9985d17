#include "app/waterfalldelegate.h"

#include "app/hoptimeline.h"
#include "http/hoptiming.h"

#include <QPainter>

WaterfallDelegate::WaterfallDelegate(HopTimeline *timeline)
    : QStyledItemDelegate(timeline), m_timeline(timeline) {}

QColor WaterfallDelegate::phaseColor(int phase) {
    static const QColor colors[] = {QColor(0, 150, 136), QColor(255, 152, 0), QColor(156, 39, 176),
                                    QColor(76, 175, 80), QColor(33, 150, 243)};
    return colors[qBound(0, phase, 4)];
}

QColor WaterfallDelegate::failedColor() {
    return QColor(220, 30, 30);
}

void WaterfallDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QVariantList marks = index.data(HopTimeline::WaterfallRole).toList();
    if (marks.size() != 6)
        return;
    const QRectF area = QRectF(option.rect).adjusted(4, 4, -4, -4);
    const double perMicro = area.width() / double(std::max<qint64>(1, m_timeline->scale()));
    const qint64 offset = marks.at(0).toLongLong();
    qint64 from = 0;
    painter->save();
    painter->setClipRect(option.rect);
    for (int phase = 0; phase < 5; ++phase) {
        const qint64 to = marks.at(phase + 1).toLongLong();
        if (to < 0)
            continue;
        if (to > from) {
            const double x = area.left() + double(offset + from) * perMicro;
            const double w = std::max(1.0, double(to - from) * perMicro);
            painter->fillRect(QRectF(x, area.top(), w, area.height()), phaseColor(phase));
        }
        from = std::max(from, to);
    }
    // A failed hop's bar ends in a red cap, so it reads as a failure and not as a short download.
    if (index.data(HopTimeline::OutcomeRole).toInt() == int(HopTiming::End::Failed)) {
        const double x = area.left() + double(offset + from) * perMicro;
        painter->fillRect(QRectF(x - 1, area.top() - 2, 4, area.height() + 4), failedColor());
    }
    painter->restore();
}
