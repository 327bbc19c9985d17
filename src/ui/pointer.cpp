#include "ui/pointer.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QFont>
#include <QPainter>
#include <QPolygon>
#include <QWidget>

namespace Pointer {

namespace {

Shape g_current = Shape::Arrow;

const QPolygon &arrowOutline() {
    static const QPolygon outline{QPoint(0, 0),   QPoint(0, 16), QPoint(4, 12), QPoint(7, 19),
                                  QPoint(10, 18), QPoint(7, 11), QPoint(12, 11)};
    return outline;
}

// Monochrome cursor: `shape` is what is drawn in black, `mask` what is not transparent.
QCursor build(bool withPlate) {
    QBitmap image(32, 32);
    QBitmap mask(32, 32);
    image.fill(Qt::color0);
    mask.fill(Qt::color0);
    {
        QPainter m(&mask);
        m.setPen(QPen(Qt::color1, 2));
        m.setBrush(Qt::color1);
        m.drawPolygon(arrowOutline());
        if (withPlate)
            m.fillRect(QRect(4, 20, 28, 12), Qt::color1);
    }
    {
        QPainter p(&image);
        p.setPen(Qt::color1);
        p.setBrush(Qt::color0);
        p.drawPolygon(arrowOutline());
        if (withPlate) {
            // A black plate bearing the word, the letters left white.
            p.fillRect(QRect(4, 20, 28, 12), Qt::color1);
            QFont font;
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::color0);
            p.drawText(QRect(4, 20, 28, 12), Qt::AlignCenter, QStringLiteral("Wait"));
        }
    }
    return QCursor(image, mask, 0, 0);
}

} // namespace

QCursor cursor(Shape shape) {
    static const QCursor arrow = build(false);
    static const QCursor waiting = build(true);
    return shape == Shape::Arrow ? arrow : waiting;
}

void set(Shape shape) {
    g_current = shape;
    const QCursor c = cursor(shape);
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        w->setCursor(c);
}

Shape current() {
    return g_current;
}

} // namespace Pointer
