/*
 * Supplies toolbar icons that are painted by code when the theme has none. ThemedOrDrawnIcon()
 * makes the choice at the time of the call; a drawn icon wraps a DrawnIconEngine, whose paint()
 * picks the drawing function by kind_. The drawing functions place everything as fractions of a
 * square box, so one set of numbers serves all sizes.
 */
#include "velmora/ui/drawn_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace velmora {

namespace {

void drawEnhanceColors(QPainter& p, const QRectF& box) {
    const double d = box.width() * 0.56;
    // An alpha of 200 lets the discs show through one another where they overlap.
    const QColor colors[3] = {QColor(230, 40, 40, 200), QColor(40, 190, 60, 200),
                              QColor(40, 90, 230, 200)};
    const QPointF centres[3] = {{box.left() + box.width() * 0.5, box.top() + box.height() * 0.32},
                                {box.left() + box.width() * 0.32, box.top() + box.height() * 0.66},
                                {box.left() + box.width() * 0.68, box.top() + box.height() * 0.66}};
    p.setPen(QPen(QColor(40, 40, 40, 160), std::max(1.0, box.width() / 32)));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colors[i]);
        p.drawEllipse(centres[i], d / 2, d / 2);
    }
}

void drawCrop(QPainter& p, const QRectF& box) {
    const double w = box.width();
    // A 32 pixel box gives lines about 3.6 wide; at 16 the ninth would be 1.8, so the minimum of 2
    // applies.
    const double thick = std::max(2.0, w / 9);
    QPen pen(QColor(50, 50, 55), thick, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // In a 32 pixel box the lines run at about 9 and 23. The two paths cross at those two corners
    // and enclose the crop area between them.
    const double a = box.left() + w * 0.28, b = box.left() + w * 0.72;
    const double top = box.top() + w * 0.28, bottom = box.top() + w * 0.72;
    // The upper-left mark reaches out to the left and up, the lower-right one
    // to the right and down, as a crop frame's corners.
    QPainterPath upper;
    upper.moveTo(a, box.top() + w * 0.06);
    upper.lineTo(a, bottom);
    upper.lineTo(box.right() - w * 0.06, bottom);
    QPainterPath lower;
    lower.moveTo(box.left() + w * 0.06, top);
    lower.lineTo(b, top);
    lower.lineTo(b, box.bottom() - w * 0.06);
    p.drawPath(upper);
    p.setPen(QPen(QColor(40, 110, 200), thick, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Drawn second, so the blue line lies on top at the crossings.
    p.drawPath(lower);
}

// Paints the picture afresh at whatever size is asked, so that it is never a
// small pixmap scaled up.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(DrawnIcon kind) : kind_(kind) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const double side = std::min(rect.width(), rect.height());
        // A 48 by 32 rectangle gives a 32 pixel square that starts 8 pixels in from the left.
        const QRectF box(rect.left() + (rect.width() - side) / 2,
                         rect.top() + (rect.height() - side) / 2, side, side);
        // The painter belongs to the caller, so the opacity and pens set here must not outlast the
        // call.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.35);
        }
        switch (kind_) {
        case DrawnIcon::EnhanceColors: drawEnhanceColors(*painter, box); break;
        case DrawnIcon::Crop: drawCrop(*painter, box); break;
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new pixmap's contents are undefined until filled.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new DrawnIconEngine(kind_); }
    QString key() const override { return QStringLiteral("VelmoraDrawnIcon"); }

private:
    DrawnIcon kind_;
};

} // namespace

// The QIcon takes ownership of the engine.
QIcon MakeDrawnIcon(DrawnIcon drawn) { return QIcon(new DrawnIconEngine(drawn)); }

QIcon ThemedOrDrawnIcon(const char* themeName, DrawnIcon drawn) {
    const QString name = QString::fromLatin1(themeName);
    return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : MakeDrawnIcon(drawn);
}

} // namespace velmora
