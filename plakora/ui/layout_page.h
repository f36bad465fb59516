// The wizard's second step: one printer page at a time with its images, the
// fields of the current image, the arranger, the printer and its
// orientation, and printing with its Next button, which reads "&Print".
#pragma once

#include <QIcon>
#include <QWizardPage>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "plakora/print/arrange_worker.h"
#include "plakora/print/auto_arranger.h"
#include "plakora/print/layout_editor.h"
#include "plakora/print/print_settings.h"
#include "plakora/print/printer_setup.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;
class QTimer;
class QToolBar;
class QToolButton;

namespace platform {
class PrintDevice;
}

namespace plakora {

class PagePreviewWidget;
struct PreviewPicture;

class CLayoutPage : public QWizardPage {
    Q_OBJECT
public:
    // The printer the user picks for command 1068; null when cancelled.
    using PrinterChooser = std::function<std::unique_ptr<platform::PrintDevice>(QWidget* parent)>;
    // The file the PDF printer writes, suggested first; empty when cancelled.
    using PdfFileAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
    // The preferences dialog; true when the user accepted new settings.
    using PreferencesRunner =
        std::function<bool(QWidget* parent, PrintSettings& settings, const PrinterMetrics& metrics,
                           const PrintJob& job)>;

    static void setPrinterChooser(PrinterChooser chooser);
    static void setPdfFileAsker(PdfFileAsker asker);
    static void setPreferencesRunner(PreferencesRunner runner);

    CLayoutPage(PrintJob& job, DefaultPrinterFactory defaultPrinter = {},
                QWidget* parent = nullptr);
    ~CLayoutPage() override;

    LayoutEditor& editor() { return editor_; }
    PrinterSetup& printerSetup() { return setup_; }
    PrintSettings& settings() { return settings_; }
    bool arranging() const { return editor_.arranging; }
    bool printing() const { return printing_; }
    PagePreviewWidget* preview() const { return preview_; }
    // The last page picture, for the saved print.
    const PreviewPicture& previewPicture() const;

    // Starts the arranger, or asks it to stop when it runs.
    void toggleArrange();
    // Asks a running arranger to stop and waits for it.
    void stopArrangerAndWait();
    // Milliseconds the last arranger run took on its thread.
    double lastArrangeMs() const { return lastArrangeMs_; }
    // Prints the job; true when the document was printed to its end.
    bool printJob();
    // An empty job with its first page current (the wizard starts over).
    void reset();
    // Leaving backward: the arranger stopped, pixels in file orientation.
    void leaveBackward();
    void setLoadedFromProject(bool loaded) { loadedFromProject_ = loaded; }

    void initializePage() override;
    bool validatePage() override;
    void cleanupPage() override;
    bool isComplete() const override;

signals:
    void arrangeFinished();
    // Images were deleted: the print list no longer matches the job.
    void imagesDeleted();

private:
    class Bridge;

    void buildWindow();
    QToolBar* makeToolBar();
    QAction* makeAction(int id, const QString& tip);
    void onInitDialog();
    void updatePreviewFit();
    void showCurrentPage();
    void refreshFields();
    void refreshControls();
    void setEditingEnabled(bool enabled);
    void fieldEdited(LayoutField field, const QString& text);
    void finishArrange();
    void setOrientation(bool landscape);
    void choosePrinter();
    void openPreferences();
    void repaginateClicked();
    void changed();

    PrintJob& job_;
    PrintSettings settings_;
    PrinterSetup setup_;
    LayoutEditor editor_;
    AutoArranger arranger_;
    ArrangeWorker worker_;
    std::unique_ptr<Bridge> bridge_;
    std::optional<std::pair<int, int>> arrangedImage_;
    std::chrono::steady_clock::time_point arrangeStart_;
    double lastArrangeMs_ = 0;

    bool initialised_ = false;
    bool updating_ = false;
    bool loadedFromProject_ = false;
    bool printing_ = false;
    int animFrame_ = 0;

    PagePreviewWidget* preview_ = nullptr;
    QGroupBox* previewGroup_ = nullptr;
    QLineEdit* edits_[5] = {}; // top, left, height, width, scale
    QComboBox* units_[4] = {};
    QCheckBox* center_ = nullptr;
    QCheckBox* fit_ = nullptr;
    QCheckBox* proportional_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QSpinBox* perPage_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QAction* rotateCcw_ = nullptr;
    QAction* rotateCw_ = nullptr;
    QAction* portrait_ = nullptr;
    QAction* landscape_ = nullptr;
    QAction* sync_ = nullptr;
    QAction* arrange_ = nullptr;
    QAction* printer_ = nullptr;
    QAction* preferences_ = nullptr;
    QAction* set_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QTimer* animation_ = nullptr;
    QIcon arrangeIcon_;
    QString pdfSuggestion_; // the file named when the PDF printer was chosen
};

} // namespace plakora
