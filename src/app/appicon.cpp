#include "app/appicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace AppIcon {

QImage image(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 256-unit canvas.
    p.scale(size / 256.0, size / 256.0);

    QLinearGradient tile(0, 0, 256, 256);
    tile.setColorAt(0, QColor(230, 20, 20));
    tile.setColorAt(1, QColor(20, 0, 0));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    p.fillPath(rounded, tile);
    p.setPen(QPen(QColor(0, 0, 0, 160), 6));
    p.drawPath(rounded);

    QPen bracket(QColor(255, 230, 0), 28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(bracket);
    p.drawPolyline(QPolygonF({QPointF(92, 72), QPointF(46, 128), QPointF(92, 184)}));
    p.drawPolyline(QPolygonF({QPointF(164, 72), QPointF(210, 128), QPointF(164, 184)}));
    p.setPen(QPen(Qt::white, 24, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(146, 62), QPointF(110, 194));
    return img;
}

QIcon icon() {
    QIcon result;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        result.addPixmap(QPixmap::fromImage(image(size)));
    return result;
}

} // namespace AppIcon
