// The wizard's first step as far as the print list goes: the images chosen
// for printing, their count, adding files and removing them, and loading the
// job's images before the layout step.
#pragma once

#include <QWizardPage>
#include <functional>
#include <string>
#include <vector>

#include "plakora/print/print_job.h"

class QLabel;
class QListWidget;
class QAction;

namespace plakora {

class CFilesPage : public QWizardPage {
    Q_OBJECT
public:
    // The files the user picks for Add; empty when cancelled.
    using FileAsker = std::function<QStringList(QWidget* parent, const QString& folder)>;
    static void setFileAsker(FileAsker asker);

    explicit CFilesPage(PrintJob& job, QWidget* parent = nullptr);

    // The images named on the command line, loaded into the job before the
    // wizard shows; each name is joined to the folder unless absolute.
    void LoadStartupImages(const std::string& folder, const std::vector<std::string>& paths);
    // Remembers the folder of the last image for the next start and empties
    // the print list.
    void SaveInitialFolder();
    // The editor saved images: their pixels are read again when needed.
    void RefreshAfterEdit();
    // Rows whose image the layout page deleted leave the list.
    void resynchronise();

    void addFiles(const QStringList& paths);
    void removeSelected();
    QString countText() const;
    QListWidget* printList() const { return list_; }

    void initializePage() override;
    bool validatePage() override;
    bool isComplete() const override;

signals:
    void printListOutOfDateHandled();

private:
    void addRow(const QString& path);
    void updateCount();
    bool loadJobImages();

    PrintJob& job_;
    QListWidget* list_;
    QLabel* count_;
    QAction* add_;
    QAction* remove_;
    QString remembered_;
};

// The file dialog's filter of every image type Plakora prints.
QString ImageFileFilter();

} // namespace plakora
