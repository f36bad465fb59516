// The "Resize image" dialog: percent or pixel values for the new width and
// height, optionally locked to the image's aspect, over ResizeDialogState.
#pragma once

#include <QDialog>

#include "velmora/ops/resize_dialog_state.h"

class QComboBox;
class QLineEdit;
class QLabel;
class QCheckBox;

namespace velmora {

class CResizeDlg : public QDialog {
    Q_OBJECT
public:
    CResizeDlg(int width, int height, QWidget* parent = nullptr);
    const ResizeDialogState& state() const { return state_; }

    void done(int result) override;

private:
    void refresh();

    ResizeDialogState state_;
    QComboBox* mode_;
    QLineEdit* width_;
    QLineEdit* height_;
    QLabel* widthLabel_;
    QLabel* heightLabel_;
    QCheckBox* lock_;
    bool updating_ = false;
};

} // namespace velmora
