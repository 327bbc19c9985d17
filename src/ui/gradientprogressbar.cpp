#include "ui/gradientprogressbar.h"

#include <QLinearGradient>
#include <QPainter>

GradientProgressBar::GradientProgressBar(QWidget *parent) : QWidget(parent) {
    setFixedHeight(9);
}

void GradientProgressBar::setMaximum(int maximum) {
    m_maximum = qMax(0, maximum);
    setPosition(m_position);
}

void GradientProgressBar::setPosition(int position) {
    m_position = qBound(0, position, m_maximum);
    update();
}

void GradientProgressBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (m_maximum <= 0 || m_position <= 0)
        return;
    const int filled = int(qint64(width()) * m_position / m_maximum);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(240, 251, 255));
    g.setColorAt(1, Qt::red);
    constexpr int block = 8;
    for (int x = 0; x < filled; x += block + 1)
        p.fillRect(QRect(x, 1, qMin(block, filled - x), height() - 2), g);
}
