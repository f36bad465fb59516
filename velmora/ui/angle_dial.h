// The rotation dialog's dial: ticks every 15 degrees, a needle at the angle,
// and the angle set by pressing or dragging on it.
#pragma once

#include <QPoint>
#include <QWidget>

namespace velmora {

// The angle of a point as seen from the centre: 0 straight up, 90 to the
// right, growing clockwise, 0..359.
int AngleFromPoint(int x, int y, int cx, int cy);

class AngleDial : public QWidget {
    Q_OBJECT
public:
    explicit AngleDial(QWidget* parent = nullptr);
    int angle() const { return angle_; }
    void setAngle(int angle);
    QPoint centre() const;

signals:
    // The user moved the needle.
    void angleChanged(int angle);
    // The user let go of the needle.
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return {120, 120}; }

private:
    void setFromPoint(const QPoint& p);
    int angle_ = 0;
    bool captured_ = false;
};

} // namespace velmora
