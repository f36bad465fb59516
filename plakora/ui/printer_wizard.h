// Plakora's window: the three-step wizard of image selection, layout and
// printing, and finish. It owns the print job the pages share.
#pragma once

#include <QPixmap>
#include <QWizard>

#include "plakora/print/print_job.h"
#include "plakora/print/printer_setup.h"

namespace plakora {

class CFilesPage;
class CLayoutPage;
class CFinishPage;

class CPrinterWizard : public QWizard {
    Q_OBJECT
public:
    enum PageId { kFilesPage = 0, kLayoutPage = 1, kFinishPage = 2 };

    // The layout page opens the default printer through defaultPrinter
    // (the system's when empty).
    explicit CPrinterWizard(DefaultPrinterFactory defaultPrinter = {}, QWidget* parent = nullptr);
    ~CPrinterWizard() override;

    PrintJob& job() { return job_; }
    CFilesPage* filesPage() const { return files_; }
    CLayoutPage* layoutPage() const { return layout_; }
    CFinishPage* finishPage() const { return finish_; }

    // Shows the wizard; on the layout step when the job already holds images.
    void open(bool onLayoutPage);
    QString titleText() const;

    // Saves the print as a project among the last prints.
    bool savePrintProject();
    // A new print: empty list and job, the first page shown.
    void startOverNow();
    // The editor saved an image that was sent to it.
    void imageSaved();

    // The handle the editor is given on its command line to tell this
    // window that it saved an image; 0 while nobody listens.
    qint64 editorHandle = 0;

    bool startOver = true;
    bool savePrint = true;
    bool printListOutOfDate = false;

    // The picture of each step and the finish page's watermark.
    static QPixmap stepPicture(int step);
    static QPixmap watermarkPicture();

signals:
    void helpMenuRequested();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PrintJob job_;
    CFilesPage* files_;
    CLayoutPage* layout_;
    CFinishPage* finish_;
    bool refreshPending_ = false; // an image was saved while another step showed
};

} // namespace plakora
