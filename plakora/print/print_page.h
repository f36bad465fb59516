// One printer page: its images in path order (compared without regard to
// case; equal paths may stand more than once, a later one after the earlier).
#pragma once

#include <cstdint>
#include <vector>

#include "plakora/print/image_entry.h"

namespace plakora {

class PrintPage {
public:
    std::vector<ImageEntry>& entries() { return entries_; }
    const std::vector<ImageEntry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    // Inserts a copy after every entry whose path sorts before or equal to it.
    ImageEntry& insert(const ImageEntry& entry);
    // The first entry with an equal path, or none.
    ImageEntry* find(const char* path);
    // Removes the first entry with an equal path; false when there is none.
    bool remove(const char* path);
    void clear() { entries_.clear(); }

    void setSelectedAll(bool selected);
    bool hasSeveralSelected() const;
    void setScaleAll(double scale);
    void saveSelectedPositions();
    void restoreSelectedPositions();
    void centerSelected(double pageWidth, double pageHeight);
    void rotateSelected(bool clockwise);
    std::vector<int32_t> saveAndResetRotations();
    void restoreRotations(const std::vector<int32_t>& saved);
    void reapplyRotations(const std::vector<int32_t>& saved);
    void freePreviews();

    uint8_t marker = 0; // scratch flag of removeEmptyPages

private:
    std::vector<ImageEntry> entries_;
};

// Orders paths as the run-time library's case-insensitive comparison does.
int comparePaths(const char* a, const char* b);

} // namespace plakora
