// The editor's main window: menus and the large-button toolbar built from one
// action registry, the view, the status bar with its progress, and what the
// document asks of its windows.
#pragma once

#include <QMainWindow>
#include <memory>

#include "velmora/doc/document_windows.h"
#include "velmora/doc/velmora_doc.h"

class QToolBar;
class QMenu;

namespace velmora {

class ActionRegistry;
class CStatusBarWithProgress;
class CVelmoraView;
class CVelmoraApp;

class CMainFrame : public QMainWindow, public DocumentWindows {
    Q_OBJECT
public:
    explicit CMainFrame(CVelmoraApp* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CVelmoraDoc* document() const { return doc_.get(); }
    CVelmoraView* view() const { return view_; }
    CStatusBarWithProgress* statusBarWithProgress() const { return statusBar_; }
    ActionRegistry* actions() const { return actions_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The toolbar's buttons for the mode: batch (Previous, Next) or single.
    void RebuildToolbar();
    bool undoPictureShown() const { return undoPicture_; }
    // Before the window is first shown: where it was left last time (in the
    // settings, when that is still on a screen), else centred on its screen.
    void PlaceWindow();

    // Commands of the document and the application.
    void OnFileOpen();
    bool OpenFile(const std::string& path);
    void OnPrevious();
    void OnNext();
    void UpdateRecentMenu();
    // A file that does not open is said so, with its name.
    void reportUnreadable(const std::string& path);

    // DocumentWindows
    bool askYesNo(int stringId, MessageIcon icon) override;
    void showMessage(int stringId, MessageIcon icon) override;
    bool askSavePath(const std::string& proposed, std::string& chosen) override;
    void setUndoMenuText(int stringId) override;
    void postUndoState(bool undoPicture) override;
    void updateAllViews(int hint) override;
    void setTitle(const std::string& title) override;
    void imageSaved(const std::string& path) override;

signals:
    void undoStateChanged(bool undoPicture);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void onUndoState(bool undoPicture);
    bool guardBusy();
    void afterStep(int listIndexBefore);

    CVelmoraApp* app_;
    std::unique_ptr<CVelmoraDoc> doc_;
    CVelmoraView* view_ = nullptr;
    CStatusBarWithProgress* statusBar_ = nullptr;
    ActionRegistry* actions_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* rotateMenu_ = nullptr;
    QMenu* cropMenu_ = nullptr;
    bool undoPicture_ = true;
};

} // namespace velmora
