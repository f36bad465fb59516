/*
 * Lets the user gather the images to print and loads them before the wizard moves on. The print
 * job holds the images and the list widget shows one row per path, so methods that add or remove
 * images change both and then call updateCount(). Files chosen by the user enter the job with only
 * a path, and their pixels are read in validatePage(); startup images are read at once. The path
 * stored in each row is the link between the row and its job entry.
 */
#include "plakora/ui/files_page.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWizard>
#include <memory>

#include "plakora/app/print_command_line.h"
#include "plakora/print/strings.h"
#include "plakora/selection/image_loader.h"
#include "plakora/selection/supported_image.h"
#include "plakora/ui/print_progress_dialog.h"
#include "plakora/ui/ui_strings.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace plakora {

namespace {

// One asker shared by all pages and created on first use. While it is empty, the add action opens
// the ordinary file dialog.
CFilesPage::FileAsker& fileAsker() {
    static CFilesPage::FileAsker asker;
    return asker;
}

// These only shape the dialog's filter. What may enter the list is decided by IsSupportedImage(),
// also for files picked under "All files".
const char* const kImageExtensions[] = {
    "bmp", "cut", "dds", "gif", "ico",  "cur", "jpg", "jpe",  "jpeg", "lbm", "lif", "lmp",
    "mdl", "mng", "pcd", "pcx", "pic",  "pix", "png", "pbm",  "pgm",  "ppm", "pnm", "psd",
    "pxr", "sgi", "bw",  "rgb", "rgba", "tga", "tif", "tiff", "wal",  "xpm",
    "heic", "heif", "avif", "webp",
};

// The full path of a row, since its visible text is just the file name and two folders may hold
// files of the same name.
constexpr int kPathRole = Qt::UserRole;

// A working copy that fits 400 x 400 pixels, the file's size remembered.
bool loadEntry(ImageEntry& e) {
    // The result points at the entry's own fields, so what the loader stores lands directly in e
    // and nothing has to be copied back.
    PreviewImage out;
    out.header = &e.header;
    out.bits = &e.pixels;
    out.allocatedHere = &e.pixelsOwned;
    out.fullWidth = &e.fullWidth;
    out.fullHeight = &e.fullHeight;
    return LoadPreviewImage(e.path, true, out);
}

QString applicationName() { return QString::fromUtf8(loadString(kStrAppName)); }

} // namespace

QString ImageFileFilter() {
    QStringList patterns;
    for (const char* e : kImageExtensions) {
        patterns << QStringLiteral("*.%1").arg(QLatin1String(e));
    }
    return QStringLiteral("Images (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

void CFilesPage::setFileAsker(FileAsker asker) { fileAsker() = std::move(asker); }

CFilesPage::CFilesPage(PrintJob& job, QWidget* parent) : QWizardPage(parent), job_(job) {
    setObjectName(QStringLiteral("d130"));
    setButtonText(QWizard::NextButton, uiString(kStrNextButton));
    platform::Profile profile(applicationName());
    remembered_ = profile.getString(QString(), QStringLiteral("initial dir"));
    // Nothing stored yet: start in the home folder.
    if (remembered_.isEmpty()) {
        remembered_ = QDir::homePath();
    }

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("c1019"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    count_ = new QLabel(uiString(kStrNoFiles), this);
    count_->setObjectName(QStringLiteral("c1092"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    add_ = new QAction(QStringLiteral("&Add images..."), this);
    add_->setObjectName(QStringLiteral("a32776"));
    add_->setToolTip(QStringLiteral("Add images to print list"));
    remove_ = new QAction(QStringLiteral("&Remove"), this);
    remove_->setObjectName(QStringLiteral("a32777"));
    remove_->setToolTip(QStringLiteral("Remove images from print list"));
    remove_->setShortcut(QKeySequence::Delete);
    remove_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works only through a widget that holds the action. With the context above,
    // Delete acts while the list has the focus and not elsewhere on the page.
    list_->addAction(remove_);
    // Buttons that show their action's text with its mnemonic.
    auto* addButton = new QPushButton(add_->text(), this);
    addButton->setToolTip(add_->toolTip());
    connect(addButton, &QPushButton::clicked, add_, &QAction::trigger);
    auto* removeButton = new QPushButton(remove_->text(), this);
    removeButton->setToolTip(remove_->toolTip());
    connect(removeButton, &QPushButton::clicked, remove_, &QAction::trigger);
    // The button follows the action, so the selection handler below has to switch only remove_.
    connect(remove_, &QAction::enabledChanged, removeButton, &QPushButton::setEnabled);

    connect(add_, &QAction::triggered, this, [this] {
        FileAsker& ask = fileAsker();
        // remembered_ may name a file, as addFiles() stores the last file added: "/a/b.png" opens
        // "/a". A folder that has since vanished likewise leads to its parent.
        const QString folder =
            QFileInfo(remembered_).isDir() ? remembered_ : QFileInfo(remembered_).absolutePath();
        const QStringList files =
            ask ? ask(this, folder)
                : QFileDialog::getOpenFileNames(this, QStringLiteral("Add images to print list"),
                                                folder, ImageFileFilter());
        // A cancelled dialog gives an empty list, which adds nothing and merely refreshes the
        // count.
        addFiles(files);
    });
    connect(remove_, &QAction::triggered, this, &CFilesPage::removeSelected);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { remove_->setEnabled(!list_->selectedItems().isEmpty()); });
    remove_->setEnabled(false);
    removeButton->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    buttons->addWidget(count_);
    auto* label = new QLabel(QStringLiteral("Images to &print:"), this);
    label->setBuddy(list_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
}

void CFilesPage::addRow(const QString& path) {
    // Passing list_ to the constructor appends the item and gives the list ownership of it.
    auto* item = new QListWidgetItem(QFileInfo(path).fileName(), list_);
    item->setData(kPathRole, path);
    item->setToolTip(path);
}

void CFilesPage::updateCount() {
    count_->setText(countText());
    // Makes the wizard ask isComplete() again and update its Next button, so the job must already
    // be up to date when this is called.
    emit completeChanged();
}

QString CFilesPage::countText() const {
    const int n = list_->count();
    if (n == 0) {
        return uiString(kStrNoFiles);
    }
    if (n == 1) {
        return uiString(kStrOneFile);
    }
    // "%1!d!" is the message form of a decimal number.
    return uiString(kStrFiles).replace(QStringLiteral("%1!d!"), QString::number(n));
}

// Folders, unsupported files and paths the entry refuses are skipped without a message. No pixels
// are read here, which keeps adding many files quick; loadJobImages() reads them later.
void CFilesPage::addFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir() || !IsSupportedImage(path.toStdString())) {
            continue;
        }
        ImageEntry e;
        if (!e.setPath(info.absoluteFilePath().toUtf8().constData())) {
            continue;
        }
        job_.insert(e);
        addRow(info.absoluteFilePath());
        // Only accepted files count, so the next dialog opens in the folder of the last one added.
        remembered_ = info.absoluteFilePath();
    }
    updateCount();
}

void CFilesPage::removeSelected() {
    // A list of pointers taken beforehand, so deleting rows in the loop does not disturb the
    // iteration.
    const QList<QListWidgetItem*> rows = list_->selectedItems();
    for (QListWidgetItem* row : rows) {
        const QByteArray path = row->data(kPathRole).toString().toUtf8();
        if (ImageEntry* e = job_.find(path.constData())) {
            // Done before the removal, after which e must no longer be used.
            e->freePixelsAndPreview();
            job_.remove(path.constData());
        }
        // Deleting an item also takes it out of its list widget.
        delete row;
    }
    // The call needs a variable for the current page; this page has no use for the result.
    int current = 0;
    job_.removeEmptyPages(current);
    updateCount();
}

// Drops the rows whose image is no longer in the job; it never adds any. Each job entry claims the
// first unclaimed row with its path, so duplicates are paired one to one: with rows a, b, a and a
// job of a, b, the third row goes.
void CFilesPage::resynchronise() {
    std::vector<bool> seen(static_cast<size_t>(list_->count()), false);
    for (const PrintPage& p : job_.pages()) {
        for (const ImageEntry& e : p.entries()) {
            const QString path = QString::fromUtf8(e.path);
            for (int i = 0; i < list_->count(); ++i) {
                if (!seen[static_cast<size_t>(i)] &&
                    list_->item(i)->data(kPathRole).toString() == path) {
                    seen[static_cast<size_t>(i)] = true;
                    break;
                }
            }
        }
    }
    // From the bottom up, so that removing a row does not shift the ones still to be checked
    // against seen. takeItem() hands the item over, hence the delete.
    for (int i = list_->count() - 1; i >= 0; --i) {
        if (!seen[static_cast<size_t>(i)]) {
            delete list_->takeItem(i);
        }
    }
    updateCount();
}

// Replaces the job and the list with the given images and reads each at once. Cancelling stops the
// loop but keeps the images loaded so far.
void CFilesPage::LoadStartupImages(const std::string& folder,
                                   const std::vector<std::string>& paths) {
    remembered_ = QString::fromStdString(folder);
    // Without a folder, the first image's folder becomes the one the add dialog opens in.
    if (remembered_.isEmpty() && !paths.empty()) {
        remembered_ = QFileInfo(QString::fromStdString(paths.front())).absolutePath();
    }
    job_.clear();
    list_->clear();
    std::unique_ptr<CPrintProgressDlg> dialog;
    if (paths.size() > 1) {
        dialog = std::make_unique<CPrintProgressDlg>();
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        if (dialog) {
            // Images finished before this one: at i = 3 of 8 the bar shows 37.
            dialog->setProgress(static_cast<int>(100 * i / paths.size()));
            // Lets the dialog repaint and receive a click on Cancel before it is asked below.
            QCoreApplication::processEvents();
            if (dialog->cancelled()) {
                break;
            }
        }
        const std::string path = JoinImagePath(folder, paths[i]);
        if (!IsSupportedImage(path)) {
            continue;
        }
        if (dialog) {
            dialog->setLabel(1044, QFileInfo(QString::fromStdString(path)).fileName());
        }
        ImageEntry e;
        // The path has to be set first, because loadEntry() reads it from the entry.
        if (!e.setPath(path.c_str()) || !loadEntry(e)) {
            continue; // an image that cannot be read is left out
        }
        e.initialise();
        job_.insert(e);
        addRow(QString::fromStdString(path));
    }
    updateCount();
}

// Stores the folder under the key the constructor reads, reducing a remembered file to its folder.
// Only the rows are cleared here, not the job.
void CFilesPage::SaveInitialFolder() {
    const QFileInfo info(remembered_);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    platform::Profile profile(applicationName());
    profile.writeString(QString(), QStringLiteral("initial dir"), folder);
    list_->clear();
    updateCount();
}

void CFilesPage::RefreshAfterEdit() {
    // The saved files are read again the next time the job's images load.
    for (PrintPage& p : job_.pages()) {
        for (ImageEntry& e : p.entries()) {
            e.freePixelsAndPreview();
            // A positive scale marks the entry as already set up, so loadJobImages() applies its
            // stored rotation again after reading the file. Other entries are treated as new.
            e.initialised = e.scale > 0 ? 1 : 0;
        }
    }
}

void CFilesPage::initializePage() {
    if (wizard()) {
        wizard()->setWindowTitle(uiString(kStrWizardTitle));
    }
    // The job may have changed since the page was last shown, so count and Next button are
    // refreshed.
    updateCount();
}

bool CFilesPage::isComplete() const { return job_.totalImages() > 0; }

// Called by the wizard on Next; returning false keeps the user on this page.
bool CFilesPage::validatePage() {
    if (job_.totalImages() == 0) {
        platform::showMessage(kStrNoImages, loadString(kStrNoImages));
        return false;
    }
    return loadJobImages();
}

// Reads the pixels still missing, applies stored rotations, then removes what could not be read.
// Returns false if the user cancelled or no image is left.
bool CFilesPage::loadJobImages() {
    std::unique_ptr<CPrintProgressDlg> dialog;
    const int toLoad = job_.countToLoad();
    if (toLoad > 1) {
        dialog = std::make_unique<CPrintProgressDlg>();
        dialog->setWindowTitle(QString::fromUtf8(loadString(kStrLoadingImages)));
    }
    int handled = 0;
    bool cancelled = false;
    // Failures are only noted during the walk: removing entries now would disturb the
    // first()/next() iteration.
    std::vector<std::string> failed;
    for (ImageEntry* e = job_.first(); e; e = job_.next()) {
        QCoreApplication::processEvents();
        if (!e->pixels) {
            if (dialog) {
                dialog->setLabel(1044, QFileInfo(QString::fromUtf8(e->path)).fileName());
            }
            if (!loadEntry(*e)) {
                failed.emplace_back(e->path);
            } else {
                // Taken before initialise() runs. An entry whose flag was already set also has its
                // stored rotation applied to the freshly read pixels.
                const bool fromProject = e->initialised != 0;
                e->initialise();
                if (fromProject) {
                    e->applyStoredRotation(true);
                }
            }
            ++handled;
        } else if (e->rotation != 0) {
            e->applyStoredRotation(true);
            ++handled;
        }
        if (dialog) {
            if (dialog->cancelled()) {
                cancelled = true;
                break;
            }
            // A dialog exists only if toLoad is above 1, so the division is safe from zero.
            // Rotated images also raise handled, and the cap holds the bar at 100 should it pass
            // toLoad.
            dialog->setProgress(std::min(100, 100 * handled / toLoad));
        }
    }
    // The progress window goes away before any message box appears.
    dialog.reset();
    for (const std::string& path : failed) {
        (void)path;
        platform::showMessage(kStrLoadFailed, loadString(kStrLoadFailed),
                              platform::MessageIcon::Error);
    }
    // Leaves the job whole: images already read keep their pixels, and the next attempt goes on
    // with the rest.
    if (cancelled) {
        return false;
    }
    // Images that could not be read have no place on a page.
    for (const std::string& path : failed) {
        // The pixel check spares an entry of the same path that did load.
        if (ImageEntry* e = job_.find(path.c_str()); e && !e->pixels) {
            job_.remove(path.c_str());
        }
    }
    int current = 0;
    job_.removeEmptyPages(current);
    // Only now, with failed entries and empty pages gone, can the rows be matched to the job.
    resynchronise();
    return job_.totalImages() > 0;
}

} // namespace plakora
