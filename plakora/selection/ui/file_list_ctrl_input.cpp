// The file list's answers to the user: clicks, keys, the context menu,
// deleting files to the trash, and dragging files out and into the print list.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include "plakora/selection/supported_image.h"
#include "plakora/selection/ui/file_list_ctrl.h"
#include "platform/message_box.h"

namespace plakora {

namespace {

// The longest dropped name taken (a full path with room to spare).
constexpr int kMaxDroppedPath = 4096;

// A name within the folder: renaming never moves a file elsewhere.
bool isPlainFileName(const QString& name) {
    // The special names are refused only as whole names, so ".hidden" and "a..b" pass while ".."
    // does not. A zero character is refused because the rename hands the name over as a C string,
    // which would end there.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Home, End and the page keys count as well, since they also move the current row.
bool isArrowKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
           key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
           key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

// Key presses are taken from the views themselves, drag events from their viewports, because Qt
// delivers drags over a scroll area to its viewport. Returning true ends the event here; false
// lets the view handle it as usual.
bool CFileListCtrl::eventFilter(QObject* watched, QEvent* event) {
    const bool onView = watched == list_ || watched == details_;
    const bool onViewport = watched == list_->viewport() || watched == details_->viewport();
    if (onView && event->type() == QEvent::KeyPress) {
        return onKey(static_cast<QKeyEvent*>(event));
    }
    // Only the print list takes drops through this filter; in the other modes these events go on
    // to the base class.
    if (onViewport && mode_ == ListMode::PrintList) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            if (!enter->mimeData()->hasUrls()) {
                enter->ignore();
                return true;
            }
            // A drag that enters without being accepted gets no further move or drop events, so it
            // is accepted here with a provisional action: copy with Ctrl held, move otherwise.
            // onDragMove sets the action again as the pointer moves.
            enter->setDropAction((enter->modifiers() & Qt::ControlModifier) ? Qt::CopyAction
                                                                            : Qt::MoveAction);
            enter->accept();
            return true;
        }
        case QEvent::DragMove: return onDragMove(static_cast<QDragMoveEvent*>(event));
        case QEvent::Drop: onDrop(static_cast<QDropEvent*>(event)); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// With several rows selected only the first in row order is reported. The controls are updated
// even when nothing is selected, so a click that clears the selection reaches the owner too.
void CFileListCtrl::onClicked() {
    const std::vector<int> rows = selectedRows();
    if (!rows.empty()) {
        emit itemClicked(GetItemPath(rows.front()), mode_);
    }
    emit updateControls();
}

void CFileListCtrl::onDoubleClicked() {
    const std::vector<int> rows = selectedRows();
    if (!rows.empty() && model_ && model_->Interface()) {
        const FileListEntry& e = entry(rows.front());
        navlet::Folder* sub = nullptr;
        // Opening the row as a subfolder doubles as the test for whether it is one: success with a
        // non-null folder navigates, anything else is treated as a file. The reference received is
        // given back once Navigate has returned.
        if (navlet::SUCCEEDED(model_->Interface()->OpenSubfolder(e.folder, e.item, &sub)) && sub) {
            model_->Navigate(sub);
            sub->Release();
        } else if (mode_ != ListMode::PrintList) {
            // A double click on a file in the print list opens nothing; only the controls are
            // updated.
            emit itemOpened(mode_);
        }
    }
    emit updateControls();
}

bool CFileListCtrl::onKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        // In the print list Delete takes rows off the list through the owner and leaves the files
        // on disk alone. In the other modes it goes to the trash.
        if (mode_ == ListMode::PrintList) {
            emit removeSelected();
        } else {
            DeleteSelectedFiles();
        }
        return true;
    }
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        SelectAllImages();
        return true;
    }
    // The key is not consumed here, so it can still reach the checks below or the view.
    if (event->key() == Qt::Key_Shift || (QApplication::mouseButtons() & Qt::LeftButton)) {
        emit updateControls();
    }
    if (isArrowKey(event->key())) {
        // The view moves the selection first; the preview then follows it.
        QAbstractItemView* view = currentView();
        QCoreApplication::sendEvent(view, event); // the filter lets this one through
        onClicked();
        return true;
    }
    return false;
}

// Called for each move of a drag over the print list. It always returns true, so the view's own
// drag handling never sees the event.
bool CFileListCtrl::onDragMove(QDragMoveEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return true;
    }
    uint32_t keys = 0;
    if (event->modifiers() & Qt::ControlModifier) {
        keys |= navlet::MK_CONTROL;
    }
    if (event->modifiers() & Qt::AltModifier) {
        keys |= navlet::MK_ALT;
    }
    // Copy is the answer when there is no model, plug-in or current folder to ask.
    uint32_t effect = navlet::DROPEFFECT_COPY;
    if (model_ && model_->Interface() && model_->CurrentFolder()) {
        const QModelIndex under = currentView()->indexAt(event->position().toPoint());
        // Over empty space the target is null, and only the current folder is given to the
        // plug-in.
        navlet::Item* target = under.isValid() ? entry(under.row()).item : nullptr;
        effect =
            model_->Interface()->DropFiles(model_->CurrentFolder(), target, nullptr, keys, nullptr);
        if (effect == navlet::DROPEFFECT_NONE) {
            effect = navlet::DROPEFFECT_COPY; // the plug-in has no answer yet
        }
    }
    // Every effect other than a move is shown as a copy, so a drag that carries URLs is never
    // refused at this point.
    event->setDropAction(effect == navlet::DROPEFFECT_MOVE ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    return true;
}

void CFileListCtrl::onDrop(QDropEvent* event) {
    // The list describes the latest drop only.
    dropped_.clear();
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        if (path.size() > kMaxDroppedPath) {
            continue;
        }
        const bool project = path.contains(QLatin1String(".prp"));
        if (!IsSupportedImage(path.toStdString()) && !project) {
            continue;
        }
        // A print project is reported to the owner without becoming a row, as the test stops
        // before AddFile. An image is reported only if AddFile took it.
        if (project || AddFile(path)) {
            dropped_ << path;
        }
    }
    // Dropped files are only referenced: the source is told nothing was done
    // to them, so a move never deletes the originals.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // Sent even when every file was passed over, so the receiver must cope with an empty list.
    emit filesDropped(dropped_);
}

// Asks with the final argument true, the form the menu uses to decide whether to enable an entry;
// false carries the operation out. Only E_NOTIMPL counts as unavailable, so a plug-in that refuses
// this one item still has operations. The caller must have checked the model and its interface
// first.
bool CFileListCtrl::fileOperationsAvailable(const FileListEntry& e) const {
    navlet::Item* items[] = {e.item};
    const navlet::HRESULT answer =
        model_->Interface()->CopyToClipboard(e.folder, items, 1, nullptr, true);
    return answer != navlet::E_NOTIMPL;
}

// Built for the current selection, and left empty when no row is selected or the model or plug-in
// is gone. The actions hold plain pointers to items and folders whose references belong to the row
// entries, so they may be triggered only while those rows exist.
std::unique_ptr<QMenu> CFileListCtrl::makeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("fileMenu"));
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || !model_ || !model_->Interface()) {
        return menu;
    }
    navlet::IBrowserPlugin* plugin = model_->Interface();
    const FileListEntry& first = entry(rows.front());
    const bool operations = fileOperationsAvailable(first);
    std::vector<navlet::Item*> items;
    for (int row : rows) {
        items.push_back(entry(row).item);
    }
    const int32_t n = static_cast<int32_t>(items.size());
    auto add = [&](const char* name, const QString& text, bool enabled, auto&& run) {
        QAction* action = menu->addAction(text);
        // The object name stays the same in every language, unlike the text.
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    navlet::Folder* folder = first.folder;
    navlet::Item* item = first.item;
    const QString path = GetItemPath(rows.front());
    add("open", tr("&Open"), operations,
        [plugin, folder, item] { plugin->OpenItem(folder, item, nullptr); });
    add("openWith", tr("Open &With Default Application"), !path.isEmpty(),
        [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    menu->addSeparator();
    // The plug-in is asked only if it has operations at all, and only a plain S_OK enables the
    // entry. All selected items are passed together with the first row's folder.
    add("copy", tr("&Copy"),
        operations &&
            plugin->CopyToClipboard(folder, items.data(), n, nullptr, true) == navlet::S_OK,
        [plugin, folder, items, n] {
            plugin->CopyToClipboard(folder, items.data(), n, nullptr, false);
        });
    add("cut", tr("Cu&t"),
        operations &&
            plugin->CutToClipboard(folder, items.data(), n, nullptr, true) == navlet::S_OK,
        [plugin, folder, items, n] {
            plugin->CutToClipboard(folder, items.data(), n, nullptr, false);
        });
    add("rename", tr("Rena&me"), operations && rows.size() == 1,
        [this, plugin, folder, item, path] {
            bool ok = false;
            const QString name =
                QInputDialog::getText(this, tr("Rename"), tr("New name:"), QLineEdit::Normal,
                                      QFileInfo(path).fileName(), &ok);
            // Cancelling and leaving the name unchanged both end here, without calling the plug-in
            // or reading the folder again.
            if (!ok || name == QFileInfo(path).fileName()) {
                return;
            }
            if (!isPlainFileName(name)) {
                platform::showMessage(0,
                                      tr("\"%1\" is not a file name: a name may not be empty, "
                                         "\".\" or \"..\", or hold \"/\".")
                                          .arg(name)
                                          .toStdString(),
                                      platform::MessageIcon::Warning);
                return;
            }
            navlet::ItemIdList* renamed = nullptr;
            // Kept in a variable because the pointer passed to the plug-in is valid only while
            // this array lives.
            const QByteArray bytes = name.toLocal8Bit();
            const navlet::HRESULT answer =
                plugin->RenameItem(folder, item, nullptr, bytes.constData(), &renamed);
            // The new id list is not needed, since Refresh below reads the rows again, but it is
            // ours to free.
            navlet::TaskMemFree(renamed);
            if (navlet::FAILED(answer)) {
                platform::showMessage(0, tr("\"%1\" could not be renamed.").arg(path).toStdString(),
                                      platform::MessageIcon::Error);
            }
            Refresh();
        });
    // Enabled even without plug-in operations, because the trash is reached through QFile.
    add("trash", tr("Move to &Trash"), true, [this] { DeleteSelectedFiles(); });
    menu->addSeparator();
    add("properties", tr("P&roperties"),
        operations && plugin->ShowProperties(folder, item, nullptr, true) == navlet::S_OK,
        [plugin, folder, item] { plugin->ShowProperties(folder, item, nullptr, false); });
    if (!operations) {
        menu->addSeparator();
        QAction* note = menu->addAction(tr("Opening, copying, renaming and properties are not "
                                           "available in this version"));
        note->setObjectName(QStringLiteral("notAvailable"));
        note->setEnabled(false);
    }
    return menu;
}

void CFileListCtrl::onContextMenu(const QPoint& pos) {
    QAbstractItemView* view = currentView();
    const QModelIndex under = view->indexAt(pos);
    if (mode_ == ListMode::Browse && under.isValid()) {
        selectRow(under.row());
        const QString path = GetItemPath(under.row());
        std::unique_ptr<QMenu> menu = makeContextMenu();
        menu->exec(view->viewport()->mapToGlobal(pos));
        // A file the menu removed goes from the list; a folder that is still
        // there stays.
        const int row = under.row();
        // The menu may have changed the rows by the time it closes, so the row number alone proves
        // nothing. If row 3 was moved to the trash, the next file now sits at row 3, its path
        // differs, and it is not removed by mistake.
        if (row < count() && GetItemPath(row) == path && !QFileInfo::exists(path)) {
            items_->beginRemove(row);
            // An entry holds plain pointers and releases nothing when destroyed, so its references
            // are given back before the erase. The erase lies between beginRemove and endRemove
            // because the item model reads its rows from this vector.
            releaseEntry(entries_[static_cast<size_t>(row)]);
            entries_.erase(entries_.begin() + row);
            items_->endRemove();
            // The rows after the erased one have moved up, so the row numbers stored by key no
            // longer fit.
            keyIndexDirty_ = true;
        }
        return;
    }
    view->setFocus();
    emit showViewMenu(mode_);
}

void CFileListCtrl::DeleteSelectedFiles() {
    if (mode_ == ListMode::PrintList || !model_) {
        return;
    }
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        return;
    }
    QStringList paths;
    for (int row : rows) {
        // The mark decides which entries go at the end. With rows 1 and 2 of 0 to 3 selected and
        // row 2 failing, only row 1 keeps its mark, and rows 0, 2 and 3 stay in order.
        entries_[static_cast<size_t>(row)].marked = true;
        paths << GetItemPath(row);
    }
    const QString question =
        paths.size() == 1 ? tr("Move \"%1\" to the trash?").arg(QFileInfo(paths.front()).fileName())
                          : tr("Move these %1 items to the trash?").arg(paths.size());
    const int answer = platform::showMessage(
        0, question.toStdString(), platform::MessageIcon::Warning, platform::MessageButtons::YesNo);
    // Any answer but Yes, including closing the box, takes the marks off again, or a later
    // deletion would drop these rows as well.
    if (answer != platform::kAnswerYes) {
        for (int row : rows) {
            entries_[static_cast<size_t>(row)].marked = false;
        }
        return;
    }
    QStringList failed;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString& path = paths[static_cast<qsizetype>(i)];
        if (!QFile::moveToTrash(path)) {
            // Nothing happened to this one: its row stays.
            entries_[static_cast<size_t>(rows[i])].marked = false;
            failed << path;
            continue;
        }
        // A saved print project has its preview picture beside it under the same name, so
        // "card.prp" takes "card.jpg" along to the trash.
        if (mode_ == ListMode::LastPrints) {
            QString preview = path;
            preview.replace(QLatin1String(".prp"), QLatin1String(".jpg"));
            if (QFileInfo::exists(preview)) {
                QFile::moveToTrash(preview);
            }
        }
    }
    std::vector<FileListEntry> kept;
    kept.reserve(entries_.size());
    for (FileListEntry& e : entries_) {
        if (e.marked) {
            releaseEntry(e);
        } else {
            // Moving an entry copies its plain pointers, so the references pass to the new vector;
            // the old copies must not be released as well.
            kept.push_back(std::move(e));
        }
    }
    entries_.swap(kept);
    resetRows();
    // Failures are gathered and shown in one message, after the list already matches what is left.
    if (!failed.isEmpty()) {
        platform::showMessage(
            0,
            tr("These could not be moved to the trash:\n%1").arg(failed.join('\n')).toStdString(),
            platform::MessageIcon::Error);
    }
}

} // namespace plakora
