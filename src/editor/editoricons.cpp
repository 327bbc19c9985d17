/*
 * Serves toolbar and menu icons from one source, chosen once in the constructor: the desktop theme
 * or the drawings made here. `drawn()` renders a name at several pixel sizes by scaling a 16-unit
 * grid, and `paint()` picks the shapes for it. `names()` ties the two together: it is both what
 * the constructor looks for in the theme and what `drawn()` accepts, so a new icon needs an entry
 * there and a branch in `paint()`.
 */
#include "editor/editoricons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor outline(0x3C, 0x3C, 0x3C);
const QColor paper(Qt::white);
const QColor accent(0x2A, 0x6F, 0xDB);

// Page with a folded corner, its top-left at (x, y), in the 16-unit grid.
void drawPage(QPainter &p, qreal x, qreal y, qreal w, qreal h) {
    QPainterPath page;
    page.moveTo(x, y);
    // The corner is cut 3 units in from the right and down from the top: for x = 3.5, y = 1.5, w =
    // 9 the cut runs from (9.5, 1.5) to (12.5, 4.5).
    page.lineTo(x + w - 3, y);
    page.lineTo(x + w, y + 3);
    page.lineTo(x + w, y + h);
    page.lineTo(x, y + h);
    page.closeSubpath();
    // The outline takes whatever pen the caller has set, while the brush is replaced and stays
    // `paper` afterwards.
    p.setBrush(paper);
    p.drawPath(page);
    p.drawLine(QPointF(x + w - 3, y), QPointF(x + w - 3, y + 3));
    p.drawLine(QPointF(x + w - 3, y + 3), QPointF(x + w, y + 3));
}

void drawArrow(QPainter &p, bool redo) {
    // A curved arrow turning left (undo) or right (redo).
    p.save();
    if (redo) {
        // Together these map x to 16 - x, so the arrow's leftmost point at 1.5 lands at 14.5 and
        // one set of coordinates serves both directions.
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath curve;
    curve.moveTo(4, 7);
    curve.cubicTo(8, 3, 14, 5, 13, 11);
    curve.lineTo(12, 13);
    QPen pen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawPolygon(QPolygonF({QPointF(1.5, 8.5), QPointF(7, 3.5), QPointF(7.5, 10)}));
    p.restore();
}

// Coordinates ending in .5 centre a one-unit line on a pixel at size 16: a line at 1.5 covers 1 to
// 2 and stays sharp. Shapes drawn later cover earlier ones, so the order within a branch matters.
// A name without a branch draws nothing.
void paint(QPainter &p, const QString &name) {
    p.setPen(QPen(outline, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    if (name == QLatin1String("document-new")) {
        drawPage(p, 3.5, 1.5, 9, 13);
        p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 9), QPointF(12, 15));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
    } else if (name == QLatin1String("document-open")) {
        p.setBrush(QColor(0xE8, 0xC0, 0x5A));
        p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5),
                                 QPointF(13.5, 5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
        p.setBrush(QColor(0xF5, 0xD7, 0x80));
        p.drawPolygon(QPolygonF(
            {QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
    } else if (name == QLatin1String("document-save-as")) {
        p.setBrush(accent);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(paper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        p.setPen(QPen(outline, 1));
        p.drawLine(QPointF(5, 11.5), QPointF(11, 11.5));
    } else if (name == QLatin1String("edit-cut")) {
        p.setPen(QPen(outline, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
        p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
        p.setPen(QPen(accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
    } else if (name == QLatin1String("edit-copy")) {
        drawPage(p, 1.5, 1.5, 8, 10);
        // The front page's opaque fill hides the part of the first page behind it, so it has to be
        // drawn second.
        drawPage(p, 6.5, 4.5, 8, 10);
        p.setPen(QPen(accent, 1));
        for (const qreal y : {8.5, 10.5, 12.5})
            p.drawLine(QPointF(8.5, y), QPointF(12.5, y));
    } else if (name == QLatin1String("edit-paste")) {
        p.setBrush(QColor(0xB8, 0x86, 0x4B));
        p.drawRect(QRectF(2.5, 2.5, 11, 12));
        p.setBrush(QColor(0xC8, 0xC8, 0xC8));
        p.drawRect(QRectF(5.5, 1.5, 5, 3));
        drawPage(p, 6.5, 6.5, 7, 8);
    } else if (name == QLatin1String("edit-undo")) {
        drawArrow(p, false);
    } else if (name == QLatin1String("edit-redo")) {
        drawArrow(p, true);
    } else if (name == QLatin1String("edit-select-all")) {
        p.setBrush(QColor(0xCF, 0xDF, 0xF8));
        p.setPen(QPen(accent, 1, Qt::DashLine));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(outline, 1));
        for (const qreal y : {5.5, 8.5, 11.5})
            p.drawLine(QPointF(4, y), QPointF(12, y));
    }
}

} // namespace

const QStringList &EditorIcons::names() {
    static const QStringList list = {
        QStringLiteral("document-new"),     QStringLiteral("document-open"),
        QStringLiteral("document-save-as"), QStringLiteral("edit-cut"),
        QStringLiteral("edit-copy"),        QStringLiteral("edit-paste"),
        QStringLiteral("edit-undo"),        QStringLiteral("edit-redo"),
        QStringLiteral("edit-select-all")};
    return list;
}

EditorIcons::EditorIcons(bool useTheme) {
    if (!useTheme)
        return;
    m_fromTheme = true;
    for (const QString &name : names()) {
        // A pixmap is requested because a theme icon can exist by name and still fail to load. One
        // failure is enough to give up the theme for all names.
        if (QIcon::fromTheme(name).pixmap(16, 16).isNull()) {
            m_fromTheme = false;
            break;
        }
    }
}

QIcon EditorIcons::icon(const QString &name) const {
    return m_fromTheme ? QIcon::fromTheme(name) : drawn(name);
}

QIcon EditorIcons::drawn(const QString &name) {
    // Without this check an unknown name would give an icon of fully transparent pixmaps, which is
    // not a null icon.
    if (!names().contains(name))
        return {};
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Fits the 16-unit grid to the pixmap: at size 24 the factor is 1.5, so a point at 8 lands
        // at pixel 12.
        p.scale(size / 16.0, size / 16.0);
        paint(p, name);
        // Painting has to be finished before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
