// A window around one file list in its Browse mode: the folder toolbar (up,
// back, forward, the view cycle with its menu), the folder label and the list.
#pragma once

#include <QWidget>

#include "plakora/selection/folder_model.h"
#include "plakora/selection/ui/file_list_ctrl.h"

class QLabel;
class QToolBar;
class QAction;

namespace plakora {

class BrowseWindow : public QWidget {
    Q_OBJECT
public:
    explicit BrowseWindow(const CFolderModel::Options& options = {}, QWidget* parent = nullptr);

    CFileListCtrl* list() const { return list_; }
    void open(const QString& path);

private:
    void updateCommands();
    QAction* command(int id, const QString& text, const QString& themeIcon);

    CFileListCtrl* list_ = nullptr;
    QLabel* folder_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* up_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
};

} // namespace plakora
