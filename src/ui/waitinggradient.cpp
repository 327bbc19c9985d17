/*
 * One horizontal offset is shared by a timer, which advances it and asks for a repaint, and by
 * painting, which draws the band there. Show and hide events start and stop the timer, so a bar
 * shown again resumes where it stood.
 */
#include "ui/waitinggradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace {
constexpr int bandWidth = 77;
constexpr int stepMs = 25;
constexpr int stepPixels = 4;
} // namespace

WaitingGradient::WaitingGradient(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this)) {
    setFixedHeight(4);
    m_timer->setInterval(stepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_position += stepPixels;
        // Restarting a full band width left of the edge lets the band slide in: at width 200 the
        // offset goes 200, 204, then -77.
        if (m_position > width())
            m_position = -bandWidth;
        update();
    });
}

void WaitingGradient::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    QLinearGradient band(m_position, 0, m_position + bandWidth, 0);
    band.setColorAt(0, QColor(240, 202, 166));
    band.setColorAt(1, Qt::yellow);
    p.fillRect(QRect(m_position, 0, bandWidth, height()), band);
}

void WaitingGradient::showEvent(QShowEvent *) {
    m_timer->start();
}
void WaitingGradient::hideEvent(QHideEvent *) {
    m_timer->stop();
}
