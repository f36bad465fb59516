// What the editor's document asks of its windows: questions and messages with
// string-table texts, the save-file dialog, the Undo/Redo menu item and button
// picture, view updates, the title, and the notice to Plakora after a save.
#pragma once

#include <string>

namespace velmora {

enum class MessageIcon { Information, Question, Warning, Error };

// View update hint: full re-layout and status bar refresh.
constexpr int kHintFullLayout = 500;

class DocumentWindows {
public:
    virtual ~DocumentWindows() = default;

    // A Yes/No message box showing string stringId; true for Yes.
    virtual bool askYesNo(int stringId, MessageIcon icon) = 0;
    // An OK message box showing string stringId.
    virtual void showMessage(int stringId, MessageIcon icon) = 0;
    // The save-file dialog (default extension "jpg", the writable formats'
    // filter, no overwrite question) opened at proposed; false on Cancel.
    virtual bool askSavePath(const std::string& proposed, std::string& chosen) = 0;
    // The Edit menu's Undo/Redo item gets string stringId.
    virtual void setUndoMenuText(int stringId) = 0;
    // WM_UNDO_STATE to the main window: true shows the Undo picture, false Redo.
    virtual void postUndoState(bool undoPicture) = 0;
    virtual void updateAllViews(int hint) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // After every save: WM_IMAGE_SAVED to Plakora when it started the editor.
    virtual void imageSaved(const std::string& path) = 0;
};

} // namespace velmora
