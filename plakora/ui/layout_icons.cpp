/*
 * Draws toolbar pictures with QPainter on a grid of 24 by 24 units. layoutIcon paints the same
 * command twice, for device pixel ratios 1 and 2, and packs both into one icon; draw chooses the
 * shapes by command id. An id that draw does not know leaves the picture transparent, yet the icon
 * still holds pixmaps and is not null.
 */
#include "plakora/ui/layout_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace plakora {

namespace {

// The tip is the point; the base lies 6 units behind it and reaches 4 to either side. With tip
// (10, 10) and angle 0 the other corners are (4, 14) and (4, 6). As y grows downwards, a growing
// angle turns clockwise on screen.
void arrowHead(QPainter& p, QPointF tip, double angleDegrees) {
    const double a = angleDegrees * M_PI / 180;
    const QPointF d(std::cos(a), std::sin(a));
    const QPointF n(-d.y(), d.x());
    QPolygonF head;
    head << tip << tip - d * 6 + n * 4 << tip - d * 6 - n * 4;
    p.drawPolygon(head);
}

void draw(QPainter& p, int id, int frame) {
    const QColor ink(40, 60, 110);
    const QColor paper(250, 250, 245);
    p.setPen(QPen(ink, 1.8));
    p.setBrush(Qt::NoBrush);
    switch (id) {
    case 32789:
    case 32790: {
        const bool cw = id == 32790;
        // drawArc counts in sixteenths of a degree, and a negative span runs clockwise.
        p.drawArc(QRectF(4, 4, 16, 16), cw ? 200 * 16 : -20 * 16, cw ? -250 * 16 : 250 * 16);
        p.setBrush(ink);
        arrowHead(p, cw ? QPointF(18.5, 8) : QPointF(5.5, 8), cw ? 80 : 100);
        break;
    }
    case 32794:
    case 32792: {
        p.setBrush(paper);
        const QRectF r = id == 32794 ? QRectF(6, 2, 12, 20) : QRectF(2, 6, 20, 12);
        p.drawRect(r);
        p.drawLine(r.topLeft() + QPointF(3, 4), r.topRight() + QPointF(-3, 4));
        break;
    }
    case 1089:
        p.setBrush(paper);
        p.drawRect(QRectF(2, 6, 9, 12));
        p.drawRect(QRectF(13, 6, 9, 12));
        p.setBrush(ink);
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    case 1083: {
        p.setBrush(paper);
        p.drawRect(QRectF(3, 3, 8, 8));
        p.drawRect(QRectF(13, 3, 8, 8));
        p.drawRect(QRectF(3, 13, 8, 8));
        p.drawRect(QRectF(13, 13, 8, 8));
        if (frame > 0) { // a turning marker while the arranger runs
            // An eighth of a turn per frame on a circle of radius 8: frame 2 puts the marker at
            // (12, 20), the bottom.
            const double a = frame * M_PI / 4;
            p.setBrush(QColor(220, 80, 40));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(12 + 8 * std::cos(a), 12 + 8 * std::sin(a)), 3, 3);
        }
        break;
    }
    case 1068:
        p.setBrush(paper);
        p.drawRect(QRectF(6, 3, 12, 6));
        p.setBrush(QColor(200, 205, 215));
        p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
        p.setBrush(paper);
        p.drawRect(QRectF(6, 15, 12, 6));
        break;
    case 1034:
        p.setBrush(paper);
        p.drawEllipse(QPointF(12, 12), 7, 7);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                       QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a)));
        }
        p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        break;
    case 1023:
        p.setPen(QPen(QColor(30, 120, 50), 2.6));
        p.drawPolyline(QPolygonF() << QPointF(5, 13) << QPointF(10, 18) << QPointF(19, 6));
        break;
    case 32804:
    case 32805:
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        if (id == 32804) {
            p.drawPolygon(QPolygonF() << QPointF(16, 5) << QPointF(16, 19) << QPointF(7, 12));
        } else {
            p.drawPolygon(QPolygonF() << QPointF(8, 5) << QPointF(8, 19) << QPointF(17, 12));
        }
        break;
    default: break;
    }
}

} // namespace

QIcon layoutIcon(int commandId, int frame) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pm(QSize(24, 24) * ratio);
        // Set before painting starts, so draw keeps its 24-unit coordinates on the 48-pixel pixmap
        // too.
        pm.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined until it is filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, commandId, frame);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace plakora
