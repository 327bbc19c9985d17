#include "ui/markicon.h"

#include <QPainter>
#include <QPainterPath>

namespace MarkIcon {

QPixmap pixmap(QsciScintilla::MarkerSymbol symbol, const QColor &color, int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(140), 1));
    p.setBrush(color);
    const QRectF box(1.5, 1.5, size - 3, size - 3);
    const QPointF c = box.center();
    const double r = box.width() / 2;
    switch (symbol) {
    case QsciScintilla::Circle:
        p.drawEllipse(c, r * 0.8, r * 0.8);
        break;
    case QsciScintilla::Rectangle:
        p.drawRect(box.adjusted(1, 1, -1, -1));
        break;
    case QsciScintilla::SmallRectangle:
        p.drawRect(QRectF(c.x() - r / 2, c.y() - r / 2, r, r));
        break;
    case QsciScintilla::RightArrow:
    case QsciScintilla::RightTriangle: {
        const QPolygonF shape{box.topLeft(), QPointF(box.right(), c.y()), box.bottomLeft()};
        p.drawPolygon(shape);
        break;
    }
    case QsciScintilla::DownTriangle: {
        const QPolygonF shape{box.topLeft(), box.topRight(), QPointF(c.x(), box.bottom())};
        p.drawPolygon(shape);
        break;
    }
    case QsciScintilla::Minus:
        p.drawRect(QRectF(box.left(), c.y() - 1.5, box.width(), 3));
        break;
    case QsciScintilla::Plus:
        p.drawRect(QRectF(box.left(), c.y() - 1.5, box.width(), 3));
        p.drawRect(QRectF(c.x() - 1.5, box.top(), 3, box.height()));
        break;
    case QsciScintilla::CircledMinus:
        p.drawEllipse(c, r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(box.left() + 3, c.y() - 1, box.width() - 6, 2));
        break;
    case QsciScintilla::BoxedMinus:
        p.drawRect(box);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(box.left() + 3, c.y() - 1, box.width() - 6, 2));
        break;
    case QsciScintilla::ThreeRightArrows: {
        p.setPen(QPen(color, 1.6));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i) {
            const double x = box.left() + i * box.width() / 4;
            QPainterPath chevron;
            chevron.moveTo(x, box.top() + 2);
            chevron.lineTo(x + box.width() / 4, c.y());
            chevron.lineTo(x, box.bottom() - 2);
            p.drawPath(chevron);
        }
        break;
    }
    default:
        p.drawEllipse(c, r * 0.6, r * 0.6);
        break;
    }
    return picture;
}

} // namespace MarkIcon
