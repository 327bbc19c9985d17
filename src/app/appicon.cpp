/*
 * Draws the icon as vector shapes on a 256-unit canvas, either into an image of a given size or
 * through an icon engine that paints on request. Both ways share draw(), so the picture has one
 * definition.
 */
#include "app/appicon.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace AppIcon {

namespace {

// Draws the icon into `target`, on a 256-unit canvas scaled to it.
void draw(QPainter &p, const QRectF &target) {
    // The caller's painter gets its transform, pen and hints back at restore().
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(target.topLeft());
    // For a 32-pixel target the scale is 0.125, so the tile's 8-unit margin becomes 1 pixel.
    p.scale(target.width() / 256.0, target.height() / 256.0);

    QLinearGradient tile(0, 0, 256, 256);
    tile.setColorAt(0, QColor(230, 20, 20));
    tile.setColorAt(1, QColor(20, 0, 0));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    p.fillPath(rounded, tile);
    p.setPen(QPen(QColor(0, 0, 0, 160), 6));
    p.drawPath(rounded);

    p.setPen(QPen(QColor(255, 230, 0), 28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(92, 72), QPointF(46, 128), QPointF(92, 184)}));
    p.drawPolyline(QPolygonF({QPointF(164, 72), QPointF(210, 128), QPointF(164, 184)}));
    p.setPen(QPen(Qt::white, 24, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(146, 62), QPointF(110, 194));
    p.restore();
}

// Paints each size when it is first asked for, so start-up draws nothing.
class Engine final : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override {
        // Keeps the picture square and centred: a 48 by 32 rectangle gives side 32, starting 8
        // pixels in.
        const int side = qMin(rect.width(), rect.height());
        draw(*painter, QRectF(rect.x() + (rect.width() - side) / 2.0,
                              rect.y() + (rect.height() - side) / 2.0, side, side));
    }
    QIconEngine *clone() const override { return new Engine; }
};

} // namespace

QImage image(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the tile leaves its corners uncovered.
    img.fill(Qt::transparent);
    QPainter p(&img);
    draw(p, QRectF(0, 0, size, size));
    return img;
}

QIcon icon() {
    // QIcon takes ownership of the engine.
    return QIcon(new Engine);
}

} // namespace AppIcon
