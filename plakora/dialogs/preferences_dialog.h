// The Preferences dialog (dialog 139) over the layout page's PrintSettings:
// the auto-arranger's choices, the border, the default number of images per
// page, the print quality and the resize type.
#pragma once

#include <QDialog>
#include <cstdint>

#include "plakora/print/print_settings.h"
#include "plakora/print/printer_metrics.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace plakora {

class UpDownControl;

class CPreferencesDlg : public QDialog {
    Q_OBJECT
public:
    // Works on `settings`, changed only by OK. `metrics` gives the border's
    // units and the page for the border test; the job's image count and
    // memory budget give the test's limit and the buffer text.
    CPreferencesDlg(PrintSettings& settings, const PrinterMetrics& metrics, int imagesInJob,
                    uint64_t memoryBudget, QWidget* parent = nullptr);

    // "Use default values": the controls show the built-in defaults.
    void useDefaults();

public slots:
    void accept() override;

private:
    void fill(const PrintSettings& from);
    void updateLabels(int quality);
    void updateImagesPerPage();

    PrintSettings& settings_;
    PrinterMetrics metrics_;
    int imagesInJob_;
    uint64_t memoryBudget_;

    QCheckBox* allowRotation_;
    QCheckBox* optimizeSize_;
    QCheckBox* currentPageOnly_;
    QCheckBox* useAutoArranger_;
    QCheckBox* useDefaultImagesPerPage_;
    QLineEdit* border_;
    QComboBox* borderUnit_;
    QLineEdit* imagesPerPage_;
    UpDownControl* imagesSpin_;
    QLabel* qualityLabel_;
    QSlider* quality_;
    QLabel* bufferLabel_;
    QComboBox* resizeType_;
    int shownUnit_ = 1; // the unit the border text is in
};

} // namespace plakora
