#include "app/timelinelegend.h"

#include "app/hoptimeline.h"
#include "app/waterfalldelegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

QLabel *swatch(const QColor &color, QWidget *parent) {
    QPixmap square(10, 10);
    square.fill(color);
    auto *label = new QLabel(parent);
    label->setPixmap(square);
    return label;
}

} // namespace

TimelineLegend::TimelineLegend(HopTimeline *timeline, QWidget *parent)
    : QWidget(parent), m_timeline(timeline), m_total(new QLabel(this)) {
    setObjectName(QStringLiteral("TimelineLegend"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    static const char *const names[] = {"lookup", "connect", "TLS", "wait", "download"};
    QStringList spoken;
    for (int phase = 0; phase < 5; ++phase) {
        row->addWidget(swatch(WaterfallDelegate::phaseColor(phase), this));
        row->addWidget(new QLabel(QLatin1String(names[phase]), this));
        row->addSpacing(6);
    }
    row->addWidget(swatch(WaterfallDelegate::failedColor(), this));
    row->addWidget(new QLabel(QStringLiteral("failed"), this));
    row->addStretch();
    m_total->setObjectName(QStringLiteral("TimelineTotal"));
    row->addWidget(m_total);
    setAccessibleName(QStringLiteral("Waterfall colours"));
    connect(timeline, &HopTimeline::changed, this, [this] { update(); });
    update();
}

void TimelineLegend::update() {
    const int requests = m_timeline->rowCount();
    if (requests == 0) {
        m_total->clear();
        return;
    }
    m_total->setText(
        QStringLiteral("%1 %2, %3 ms")
            .arg(requests)
            .arg(requests == 1 ? QStringLiteral("request") : QStringLiteral("requests"))
            .arg(QString::number(double(m_timeline->scale()) / 1000.0, 'f', 1)));
}
