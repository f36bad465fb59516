// The editor's single document: the image being edited, the other side of its
// one-step undo, and in batch mode the list of files the user steps through.
// Every edit arrives through Commit, the only place besides ToggleUndo where
// the undo state changes. Files are read and written only through Tavix.
#pragma once

#include <string>
#include <vector>

#include "platform/dib.h"
#include "velmora/doc/document_windows.h"
#include "velmora/doc/image_record.h"

namespace velmora {

struct ImageView {
    const DibHeader* header = nullptr;
    DibBits* bits = nullptr;
};

class CVelmoraDoc {
public:
    // Initialises Tavix. windows may be null (nothing is asked: questions are
    // answered No, the save dialog is cancelled).
    explicit CVelmoraDoc(DocumentWindows* windows = nullptr);
    ~CVelmoraDoc();
    CVelmoraDoc(const CVelmoraDoc&) = delete;
    CVelmoraDoc& operator=(const CVelmoraDoc&) = delete;

    void SetWindows(DocumentWindows* windows) { windows_ = windows; }

    // Reads path into current, dropping both images and the undo state; on
    // failure the document is empty.
    bool Load(const std::string& path);
    // The single-file opening route: Load, then the views re-layout.
    bool OpenDocument(const std::string& path);
    // The Open command after its dialog: several paths start batch mode on the
    // first, one path opens it alone. Unsaved changes are offered for saving
    // first; false when the user's save failed (nothing opened).
    bool OpenPaths(const std::vector<std::string>& paths);
    // The new-document command: an empty document.
    void OnNewDocument();

    // Installs the result of an edit: header of the new image and an editor
    // buffer (AllocateEditorBits), which the document takes over. The previous
    // image becomes the undo backup. False, and the buffer freed, when there is
    // no image to edit.
    bool Commit(const DibHeader& header, DibBits* bits);
    // Undo and Redo: swaps current and backup.
    void ToggleUndo();
    ImageView GetImage() const { return {&current_.header.header, current_.bits}; }

    // Save: to the document's path, or Save As when that file is missing or
    // read-only. SaveAs asks for a path with an extension. OnSaveDocument
    // writes to path. All answer true only when the file was written.
    bool Save();
    bool SaveAs();
    bool OnSaveDocument(const std::string& path);
    // When modified, asks whether to save; true when the caller may go on
    // (saved, or the user declined), false when the save was wanted and failed.
    bool SaveModified();

    // Batch stepping; each does nothing unless enabled.
    bool Previous();
    bool Next();

    // Enabling rules.
    bool HasImage() const { return current_.bits != nullptr; }
    bool CanUndo() const { return (undoSide_ || redoSide_) && HasImage(); }
    bool CanPrevious() const { return !imageList_.empty() && listIndex_ > 0; }
    bool CanNext() const {
        return !imageList_.empty() && listIndex_ < static_cast<int>(imageList_.size()) - 1;
    }

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified);
    void SetPathName(const std::string& path);
    const std::string& GetPathName() const { return pathName_; }
    const std::string& GetTitle() const { return title_; }

    const ImageRecord& current() const { return current_; }
    const ImageRecord& backup() const { return backup_; }
    const std::vector<std::string>& imageList() const { return imageList_; }
    int listIndex() const { return listIndex_; }
    bool undoSide() const { return undoSide_; }
    bool redoSide() const { return redoSide_; }
    int changeCount() const { return changeCount_; }

private:
    void clearImages();
    void showEmpty();
    bool stepTo(int index);
    void setTitle(const std::string& title);

    ImageRecord current_;
    ImageRecord backup_;
    std::vector<std::string> imageList_;
    int listIndex_ = -1;
    bool undoSide_ = false;
    bool redoSide_ = false;
    int changeCount_ = 0;

    bool modified_ = false;
    std::string pathName_;
    std::string title_;
    DocumentWindows* windows_ = nullptr;
};

// True when a file exists at path with no write permission for anybody, the
// read-only attribute of this system.
bool IsReadOnlyFile(const std::string& path);

// The Save As rule for a chosen path: its name must have a "." after its
// first character.
bool HasOutputExtension(const std::string& path);

// Whether the path's extension is one of the types the save dialog offers
// (letter case aside): photographs opened from a type that is only read, such
// as HEIC, are saved under another name.
bool HasSavableExtension(const std::string& path);

} // namespace velmora
