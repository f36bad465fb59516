/*
 * Keeps one edited image and its one-step undo partner, and moves them between disk, edits and
 * windows. A file enters through Load, which expands it to 24 bits when needed; an edit enters
 * through Commit, which shifts the current record to the backup, and ToggleUndo swaps the two.
 * Save and SaveAs both end in OnSaveDocument, which writes the file and resets changeCount_. That
 * counter, the undo flags, modified_ and the title have to change together. OpenPaths and the
 * batch steps run SaveModified before Load, because Load drops both images without asking.
 */
#include "velmora/doc/velmora_doc.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>
#include <utility>

#include "tavix/tavix.h"
#include "velmora/doc/convert_24bit.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/doc/replacing_save.h"
#include "velmora/doc/string_table.h"

namespace velmora {

// A missing file is not read-only: stat fails and the answer is false.
bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool HasOutputExtension(const std::string& path) {
    const std::string name = FileNamePart(path);
    // The search starts at the second character, so "a.jpg" passes but the hidden-file name ".jpg"
    // does not.
    return name.size() > 1 && name.find('.', 1) != std::string::npos;
}

bool HasSavableExtension(const std::string& path) {
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    // Rejects "photo", ".jpg" and "photo.", none of which has both a name and an extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The filter's patterns: "Name (*.a;*.b)|*.a;*.b|…"; every "*." in it
    // starts an extension.
    const std::string filter = LoadVelmoraString(kIdsSaveFilter);
    for (size_t at = filter.find("*."); at != std::string::npos; at = filter.find("*.", at + 2)) {
        // A pattern ends at ; or | or ), as in "(*.tif;*.tiff)|". The filter closes with ||, so
        // even the last pattern has an end. "photo.HEIC" becomes "heic", matches no pattern and is
        // refused.
        const size_t end = filter.find_first_of(";|)", at + 2);
        if (filter.compare(at + 2, end - (at + 2), extension) == 0 &&
            end - (at + 2) == extension.size()) {
            return true;
        }
    }
    return false;
}

CVelmoraDoc::CVelmoraDoc(DocumentWindows* windows) : windows_(windows) { InitDllData(); }

// Unsaved changes are not asked about here; the pixels are just freed.
CVelmoraDoc::~CVelmoraDoc() { clearImages(); }

void CVelmoraDoc::clearImages() {
    // Release comes before the reset, since ReleaseBits needs the old pointer and ownsBits to pick
    // the right allocator.
    ReleaseBits(backup_);
    ReleaseBits(current_);
    backup_ = ImageRecord{};
    current_ = ImageRecord{};
}

void CVelmoraDoc::setTitle(const std::string& title) {
    // The title is kept even without windows, because SetModifiedFlag builds the next title from
    // it.
    title_ = title;
    if (windows_) {
        windows_->setTitle(title_);
    }
}

void CVelmoraDoc::SetModifiedFlag(bool modified) {
    // The title ends in " *" exactly while modified_ is true. Without this return, a second edit
    // would add another marker, and a repeated false would cut two characters off the real name.
    if (modified == modified_) {
        return;
    }
    modified_ = modified;
    if (modified) {
        setTitle(title_ + " *");
    } else {
        setTitle(title_.size() >= 2 ? title_.substr(0, title_.size() - 2) : std::string());
    }
}

void CVelmoraDoc::SetPathName(const std::string& path) {
    pathName_ = path;
    setTitle(FileNamePart(path) + (modified_ ? " *" : ""));
}

bool CVelmoraDoc::Load(const std::string& path) {
    clearImages();
    undoSide_ = redoSide_ = false;
    // The count is kept against the file on disk, so a fresh image starts at 0.
    changeCount_ = 0;
    DibBits* bits = nullptr;
    if (path.empty() || !ReadImage(path.c_str(), &current_.header.header, &bits)) {
        // A failed read may have left part of a header behind, so the whole record is reset.
        current_ = ImageRecord{};
        showEmpty();
        return false;
    }
    current_.path = path;
    current_.bits = bits;
    DeriveFields(current_);
    const DibHeader& h = current_.header.header;
    if (h.biWidth <= 0 || h.biHeight <= 0) {
        ReleaseBits(current_);
        current_ = ImageRecord{};
        showEmpty();
        return false;
    }
    if (h.biBitCount != 24) {
        // Tavix hands out 24 bits; anything else is expanded here.
        DibHeader header24{};
        DibBits* expanded = ConvertTo24Bit(current_.header, current_.bits, header24);
        // The original pixels go back to Tavix while ownsBits is still false, before the pointer
        // is replaced by the expanded buffer.
        ReleaseBits(current_);
        if (!expanded) {
            current_ = ImageRecord{};
            showEmpty();
            return false;
        }
        current_.header.header = header24;
        current_.bits = expanded;
        DeriveFields(current_);
        // Must follow DeriveFields, which sets ownsBits to false.
        current_.ownsBits = true;
    }
    // If the old document was modified, the new name first gets " *", which the next call strips
    // again.
    SetPathName(path);
    SetModifiedFlag(false);
    if (windows_) {
        windows_->postUndoState(true);
    }
    return true;
}

// A file that could not be read leaves an empty, unmodified document without a
// name, so nothing claims an image that is not there.
void CVelmoraDoc::showEmpty() {
    SetModifiedFlag(false);
    SetPathName(std::string());
}

bool CVelmoraDoc::OpenDocument(const std::string& path) {
    imageList_.clear();
    listIndex_ = -1;
    const bool loaded = Load(path);
    SetModifiedFlag(false);
    if (windows_) {
        windows_->updateAllViews(kHintFullLayout);
    }
    return loaded;
}

bool CVelmoraDoc::OpenPaths(const std::vector<std::string>& paths) {
    // Asked before the list changes, so a failed save leaves the image, list and position as they
    // were.
    if (paths.empty() || !SaveModified()) {
        return false;
    }
    if (paths.size() == 1) {
        return OpenDocument(paths.front());
    }
    imageList_ = paths;
    listIndex_ = 0;
    const bool loaded = Load(imageList_[0]);
    SetModifiedFlag(false);
    if (windows_) {
        windows_->updateAllViews(kHintFullLayout);
    }
    return loaded;
}

void CVelmoraDoc::OnNewDocument() {
    clearImages();
    undoSide_ = redoSide_ = false;
    changeCount_ = 0;
    pathName_.clear();
    setTitle(std::string());
    modified_ = false;
    if (windows_) {
        windows_->postUndoState(true);
    }
}

bool CVelmoraDoc::Commit(const DibHeader& header, DibBits* bits) {
    if (!bits) {
        return false;
    }
    if (!current_.bits) {
        // The document owns the buffer from the call on, so a refused edit still has to free it.
        FreeEditorBits(bits);
        return false;
    }
    // The current record moves to the backup with its pixels; only its
    // description stays behind for the new image to update.
    ReleaseBits(backup_);
    backup_ = current_;
    // Both records point at the same pixels after the copy; clearing this one leaves the backup as
    // sole owner and prevents a double free.
    current_.bits = nullptr;

    undoSide_ = true;
    redoSide_ = false;
    if (windows_) {
        windows_->postUndoState(true);
    }
    current_.bits = bits;
    std::memcpy(&current_.header.header, &header, sizeof(DibHeader));
    DeriveFields(current_);
    current_.ownsBits = true;

    SetModifiedFlag(true);
    if (windows_) {
        windows_->setUndoMenuText(kIdsUndoMenu);
        windows_->updateAllViews(0);
    }
    ++changeCount_;
    return true;
}

void CVelmoraDoc::ToggleUndo() {
    if (!CanUndo()) {
        return;
    }
    // ownsBits travels with its record, so a Tavix image and an editor buffer can trade places and
    // still be freed correctly.
    std::swap(current_, backup_);
    // Load gives 0, an edit 1, undo 0 again and the document counts as unmodified. After a save at
    // that edit the count restarts at 0, so undo gives -1, which is a change.
    changeCount_ += undoSide_ ? -1 : 1;
    undoSide_ = !undoSide_;
    redoSide_ = !redoSide_;
    if (windows_) {
        windows_->setUndoMenuText(undoSide_ ? kIdsUndoMenu : kIdsRedoMenu);
        windows_->postUndoState(undoSide_);
        windows_->updateAllViews(kHintFullLayout);
    }
    SetModifiedFlag(changeCount_ != 0);
}

bool CVelmoraDoc::Save() {
    if (!HasImage()) {
        return false;
    }
    struct stat st {};
    if (pathName_.empty() || stat(pathName_.c_str(), &st) != 0 || IsReadOnlyFile(pathName_) ||
        !HasSavableExtension(pathName_)) {
        return SaveAs();
    }
    return OnSaveDocument(pathName_);
}

bool CVelmoraDoc::SaveAs() {
    if (!HasImage() || !windows_) {
        return false;
    }
    std::string chosen;
    std::string proposed = pathName_;
    if (!proposed.empty() && HasOutputExtension(proposed) && !HasSavableExtension(proposed)) {
        // A photograph of a type that is only read: the same name as JPEG.
        const size_t dot = proposed.rfind('.');
        // "IMG.heic" is proposed as "IMG.jpg".
        proposed = proposed.substr(0, dot) + ".jpg";
    }
    for (;;) {
        if (!windows_->askSavePath(proposed, chosen)) {
            return false;
        }
        if (!HasOutputExtension(chosen)) {
            windows_->showMessage(kIdsNeedExtension, MessageIcon::Information);
        } else if (!HasSavableExtension(chosen)) {
            windows_->showMessage(kIdsCannotSaveType, MessageIcon::Information);
        } else {
            break;
        }
        // The refused name is offered again for correction; only Cancel or a usable name ends the
        // loop.
        proposed = chosen;
    }
    if (!OnSaveDocument(chosen)) {
        return false;
    }
    // Both sides of the undo now belong to the new file.
    for (ImageRecord* record : {&current_, &backup_}) {
        record->path = chosen;
        record->fileName = FileNamePart(chosen);
    }
    SetPathName(chosen);
    return true;
}

bool CVelmoraDoc::OnSaveDocument(const std::string& path) {
    if (!HasImage()) {
        return false;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
        if (!windows_ || !windows_->askYesNo(kIdsTargetReadOnly, MessageIcon::Warning)) {
            return false;
        }
        // Adds write permission for the owner, for example 0444 becomes 0644. WriteImageReplacing
        // copies the target's mode, so the saved file stays writable.
        if (chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
            windows_->showMessage(kIdsCannotWrite, MessageIcon::Error);
            return false;
        }
    }
    if (!WriteImageReplacing(path, &current_.header.header, current_.bits)) {
        if (windows_) {
            windows_->showMessage(kIdsErrorWriting, MessageIcon::Error);
        }
        return false;
    }
    if (windows_) {
        windows_->imageSaved(path);
    }
    // The file now holds the current image: undoing from here is a change.
    changeCount_ = 0;
    SetModifiedFlag(false);
    return true;
}

bool CVelmoraDoc::SaveModified() {
    if (!modified_ || !HasImage()) {
        return true;
    }
    if (!windows_ || !windows_->askYesNo(kIdsSaveChanges, MessageIcon::Question)) {
        // Declining lets the caller go on, and its next Load discards the edits.
        return true;
    }
    return Save();
}

bool CVelmoraDoc::stepTo(int index) {
    // A save the user asked for that did not happen keeps the image shown.
    if (!SaveModified()) {
        return false;
    }
    // The position moves even if the load fails, so the user can step on past an unreadable file.
    listIndex_ = index;
    const bool loaded = Load(imageList_[static_cast<size_t>(index)]);
    if (windows_) {
        windows_->updateAllViews(kHintFullLayout);
    }
    return loaded;
}

// The range check runs first, so stepTo never gets an index outside the list.
bool CVelmoraDoc::Previous() { return CanPrevious() && stepTo(listIndex_ - 1); }

bool CVelmoraDoc::Next() { return CanNext() && stepTo(listIndex_ + 1); }

} // namespace velmora
