/*
 * Puts a toolbar, a folder label and a file list together into a browser window. Toolbar actions
 * go to the list or its folder model; in return the list's folderShown signal updates the label
 * and, through updateCommands, which of Up, Back and Forward can be used. The view can be changed
 * from the toggle button or from its menu, and the list alone holds the current one.
 */
#include "plakora/selection/browse/browse_window.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace plakora {

namespace {

struct ViewCommand {
    FileListView view;
    const char* text;
};
// The order here is the order in the menu. The ampersands mark the keyboard letters, which should
// differ from each other.
constexpr ViewCommand kViews[] = {
    {FileListView::SmallIcons, "S&mall Icons"},
    {FileListView::LargeIcons, "Lar&ge Icons"},
    {FileListView::List, "&List"},
    {FileListView::Details, "&Details"},
    {FileListView::Thumbnails, "&Thumbnails"},
};

} // namespace

// Needs toolbar_ to exist already, and the buttons appear in the order of the calls.
QAction* BrowseWindow::command(int id, const QString& text, const QString& themeIcon) {
    QAction* action = toolbar_->addAction(QIcon::fromTheme(themeIcon), text);
    action->setObjectName(QStringLiteral("a%1").arg(id));
    action->setToolTip(text);
    return action;
}

BrowseWindow::BrowseWindow(const CFolderModel::Options& options, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("d192"));
    setWindowTitle(tr("File browser"));
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("c59500"));
    toolbar_->setIconSize(QSize(16, 16));
    folder_ = new QLabel(tr("Folder"), this);
    folder_->setObjectName(QStringLiteral("c1042"));
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    list_ = new CFileListCtrl(this);
    list_->setObjectName(QStringLiteral("c1010"));
    list_->Initialise(ListMode::Browse, nullptr, options);

    up_ = command(32771, tr("Up"), QStringLiteral("go-up"));
    back_ = command(32772, tr("Back"), QStringLiteral("go-previous"));
    forward_ = command(32773, tr("Forward"), QStringLiteral("go-next"));
    QAction* toggle = command(32774, tr("Toggle views"), QStringLiteral("view-list-icons"));
    auto* viewMenu = new QMenu(this);
    viewMenu->setObjectName(QStringLiteral("m153"));
    // An action group is exclusive by default, so at most one view carries the check mark.
    auto* group = new QActionGroup(viewMenu);
    for (const ViewCommand& v : kViews) {
        QAction* action = viewMenu->addAction(tr(v.text));
        // The name holds the number of the view, which the aboutToShow handler compares with the
        // list's current view.
        action->setObjectName(QStringLiteral("a%1").arg(static_cast<int>(v.view)));
        action->setCheckable(true);
        group->addAction(action);
        const FileListView view = v.view;
        connect(action, &QAction::triggered, this, [this, view] { list_->SetView(view); });
    }
    // The toggle button changes the view without touching the menu, so the check mark is worked
    // out afresh each time the menu opens.
    connect(viewMenu, &QMenu::aboutToShow, this, [this, viewMenu] {
        const QString current = QStringLiteral("a%1").arg(static_cast<int>(list_->view()));
        for (QAction* action : viewMenu->actions()) {
            action->setChecked(action->objectName() == current);
        }
    });
    toggle->setMenu(viewMenu);
    if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(toggle))) {
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The model is fetched at the click and used without a null check; updateCommands keeps these
    // three actions disabled while there is none.
    connect(up_, &QAction::triggered, this, [this] { list_->model()->Up(); });
    connect(back_, &QAction::triggered, this, [this] { list_->model()->Back(); });
    connect(forward_, &QAction::triggered, this, [this] { list_->model()->Forward(); });
    // Each click moves on to the view that nextFileListView names after the current one.
    connect(toggle, &QAction::triggered, this,
            [this] { list_->SetView(nextFileListView(list_->view())); });
    connect(list_, &CFileListCtrl::folderShown, this, [this](const QString& path) {
        folder_->setText(path);
        updateCommands();
    });
    // The list can ask for the same menu, which then opens at the mouse pointer.
    connect(list_, &CFileListCtrl::showViewMenu, this,
            [viewMenu](ListMode) { viewMenu->popup(QCursor::pos()); });

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(toolbar_);
    // The label takes the width the toolbar leaves over, as the list below takes the spare height.
    top->addWidget(folder_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    // Sets the first state of the buttons, as no folderShown may have come yet.
    updateCommands();
}

// Only passes the path on; label and buttons change when the list reports the folder with
// folderShown.
void BrowseWindow::open(const QString& path) { list_->model()->NavigateToPath(path); }

void BrowseWindow::updateCommands() {
    CFolderModel* model = list_->model();
    up_->setEnabled(model && model->CanGoUp());
    back_->setEnabled(model && model->CanGoBack());
    forward_->setEnabled(model && model->CanGoForward());
}

} // namespace plakora
