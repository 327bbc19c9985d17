#include "app/timelineheader.h"

#include "app/hoptimeline.h"

#include <QPainter>

#include <cmath>

TimelineHeader::TimelineHeader(HopTimeline *timeline)
    : QHeaderView(Qt::Horizontal, timeline), m_timeline(timeline) {
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
}

double TimelineHeader::tickStepMs(qint64 scaleMicros, int width, int minimumGap) {
    const double totalMs = std::max(0.001, double(scaleMicros) / 1000.0);
    const double fitting = std::max(1, width / std::max(1, minimumGap));
    const double rough = totalMs / fitting;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10.0 * power;
}

QSize TimelineHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // The caption's line and the axis's labels under it.
    size.setHeight(std::max(size.height(), 2 * fontMetrics().height() + 8));
    return size;
}

void TimelineHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (logicalIndex != HopTimeline::Waterfall || m_timeline->rowCount() == 0)
        return;
    // The same inner rectangle the bars are drawn in.
    const QRectF area = QRectF(rect).adjusted(4, 0, -4, 0);
    const qint64 scale = std::max<qint64>(1, m_timeline->scale());
    const double step = tickStepMs(scale, int(area.width()));
    const double perMs = area.width() * 1000.0 / double(scale);
    painter->save();
    painter->setClipRect(rect);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter->setFont(small);
    painter->setPen(palette().color(QPalette::WindowText));
    const int bottom = rect.bottom() - 1;
    for (double ms = 0; ms * perMs <= area.width() + 0.5; ms += step) {
        const double x = area.left() + ms * perMs;
        painter->drawLine(QPointF(x, bottom - 4), QPointF(x, bottom));
        const QString label = ms >= 1000 && std::fmod(ms, 1000.0) == 0
                                  ? QStringLiteral("%1 s").arg(ms / 1000.0)
                                  : QStringLiteral("%1 ms").arg(ms);
        painter->drawText(QPointF(x + 2, bottom - 5), label);
    }
    painter->restore();
}
