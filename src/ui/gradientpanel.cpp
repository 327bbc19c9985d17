#include "ui/gradientpanel.h"

#include <QLinearGradient>
#include <QPainter>

GradientPanel::GradientPanel(Qt::Orientation direction, QWidget *parent)
    : QWidget(parent), m_direction(direction) {}

void GradientPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QLinearGradient g(0, 0, m_direction == Qt::Horizontal ? width() : 0,
                      m_direction == Qt::Vertical ? height() : 0);
    g.setColorAt(0, palette().button().color());
    g.setColorAt(1, QColor(192, 192, 192));
    p.fillRect(rect(), g);
}
