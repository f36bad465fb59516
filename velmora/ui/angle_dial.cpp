/*
 * Draws a round dial and turns mouse presses and drags on it into a whole angle from 0 to 359.
 * Each mouse handler hands its position to setFromPoint(), which measures it against centre() with
 * AngleFromPoint(), stores angle_ and emits angleChanged; paintEvent() turns the needle by angle_.
 * captured_ is true from a left press to its release. setAngle() moves the needle from code and
 * emits nothing.
 */
#include "velmora/ui/angle_dial.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace velmora {

// With dx counted to the right and dy upwards, (10, 10) gives 45, (10, -10) gives -45 + 360 + 180
// = 495 and so 135, and (-10, 10) gives 315.
int AngleFromPoint(int x, int y, int cx, int cy) {
    const int dx = x - cx, dy = cy - y;
    // A level point would divide by zero; the centre itself counts as lying to the right and gives
    // 90.
    if (dy == 0) {
        return dx < 0 ? 270 : 90;
    }
    // Adding 360 keeps the sum positive, because % keeps the sign of a negative left operand.
    int angle =
        static_cast<int>(std::atan(static_cast<double>(dx) / dy) * 57.324840764331206) + 360;
    if (dy < 0) {
        angle += 180;
    }
    return angle % 360;
}

AngleDial::AngleDial(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("c147"));
    setMinimumSize(90, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AngleDial::setAngle(int angle) {
    // -30 becomes 330 and 725 becomes 5.
    angle = ((angle % 360) + 360) % 360;
    if (angle != angle_) {
        angle_ = angle;
        update();
    }
}

QPoint AngleDial::centre() const {
    const int side = std::min(width(), height());
    return {(width() - side) / 2 + side / 2, (height() - side) / 2 + side / 2};
}

void AngleDial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 1;
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QPointF c = square.center();
    const QColor face = palette().color(QPalette::Button);
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(face);
    painter.drawEllipse(square);
    const double r = side / 2.0;
    for (int k = 0; k < 24; ++k) {
        const double a = k * 15 * M_PI / 180;
        painter.drawLine(QPointF(c.x() + std::cos(a) * (r - 6), c.y() + std::sin(a) * (r - 6)),
                         QPointF(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r));
    }
    for (int k = 0; k < 4; ++k) {
        const double a = k * 90 * M_PI / 180;
        painter.drawLine(QPointF(c.x() + std::cos(a) * (r - 15), c.y() + std::sin(a) * (r - 15)),
                         QPointF(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r));
    }
    // The needle points up at 0 and turns clockwise with the angle.
    painter.save();
    painter.translate(c);
    painter.rotate(angle_);
    const QPolygonF needle{{0, 0}, {-3, 3}, {0, -r + 1}, {3, 3}};
    painter.setBrush(face);
    painter.drawPolygon(needle);
    painter.restore();
}

void AngleDial::setFromPoint(const QPoint& p) {
    const QPoint c = centre();
    const int a = AngleFromPoint(p.x(), p.y(), c.x(), c.y());
    if (a != angle_) {
        angle_ = a;
        update();
    }
    // Sent even when the angle is unchanged, so listeners must bear repeats.
    emit angleChanged(angle_);
}

void AngleDial::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        captured_ = true;
        setCursor(Qt::CrossCursor);
        setFromPoint(event->position().toPoint());
    }
}

void AngleDial::mouseMoveEvent(QMouseEvent* event) {
    if (captured_) {
        setFromPoint(event->position().toPoint());
    }
}

void AngleDial::mouseReleaseEvent(QMouseEvent* event) {
    if (captured_ && event->button() == Qt::LeftButton) {
        // The last position counts too, so angleChanged comes before released.
        setFromPoint(event->position().toPoint());
        captured_ = false;
        unsetCursor();
        emit released();
    }
}

} // namespace velmora
