// The "Image rotation / flip" dialog: a whole-degree angle typed, spun or
// set on the dial, horizontal and vertical flips, and a live thumbnail of the
// result rendered on its own thread.
#pragma once

#include <QDialog>

#include "velmora/doc/velmora_doc.h"

class QSpinBox;
class QCheckBox;

namespace velmora {

class AngleDial;
class RotatePreview;

class CRotatePP : public QDialog {
    Q_OBJECT
public:
    CRotatePP(const ImageView& image, QWidget* parent = nullptr);

    int angle() const { return angle_; }
    bool flipHorizontal() const;
    bool flipVertical() const;
    AngleDial* dial() const { return dial_; }
    RotatePreview* preview() const { return preview_; }
    QSpinBox* angleEdit() const { return edit_; }

private:
    // Reads the controls, keeps the angle within a turn, shows it everywhere
    // and asks for a new thumbnail.
    void readControls();

    RotatePreview* preview_ = nullptr;
    AngleDial* dial_ = nullptr;
    QSpinBox* edit_ = nullptr;
    QCheckBox* flipH_ = nullptr;
    QCheckBox* flipV_ = nullptr;
    int angle_ = 0;
    bool ready_ = false;
};

} // namespace velmora
