/*
 * Keeps one page's images sorted by path and applies changes of scale, position and rotation to
 * them. Insertion, search and removal share comparePaths, so they agree on which paths are equal.
 * Positions are saved inside the entries, but rotations are handed to the caller as a list matched
 * by index. Between saving that list and giving it to restoreRotations or reapplyRotations, the
 * entries must therefore keep their number and order.
 */
#include "plakora/print/print_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace plakora {

// The result is negative, zero or positive. A path that is the start of a longer one sorts first,
// because its ending zero is below any other byte. The casts matter: tolower is undefined for
// negative char values other than EOF.
int comparePaths(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
}

ImageEntry& PrintPage::insert(const ImageEntry& entry) {
    // The binary search needs the entries already in order, so changing a path in place would
    // break it. The returned reference holds only until entries are next added or removed.
    const auto at = std::upper_bound(
        entries_.begin(), entries_.end(), entry,
        [](const ImageEntry& a, const ImageEntry& b) { return comparePaths(a.path, b.path) < 0; });
    return *entries_.insert(at, entry);
}

ImageEntry* PrintPage::find(const char* path) {
    for (ImageEntry& e : entries_) {
        if (comparePaths(e.path, path) == 0) {
            return &e;
        }
    }
    return nullptr;
}

bool PrintPage::remove(const char* path) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (comparePaths(it->path, path) == 0) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

void PrintPage::setSelectedAll(bool selected) {
    for (ImageEntry& e : entries_) {
        e.selected = selected ? 1 : 0;
    }
}

bool PrintPage::hasSeveralSelected() const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [](const ImageEntry& e) { return e.selected != 0; }) > 1;
}

// Works from the full size, not the current one, so repeated calls don't multiply up.
void PrintPage::setScaleAll(double scale) {
    for (ImageEntry& e : entries_) {
        e.width = e.fullWidth * scale;
        e.height = e.fullHeight * scale;
        e.scale = scale;
    }
}

void PrintPage::saveSelectedPositions() {
    for (ImageEntry& e : entries_) {
        if (e.selected) {
            e.centerSavedTop = e.top;
            e.centerSavedLeft = e.left;
        }
    }
}

// Expects the same selection as at the save; an entry selected since then would get whatever its
// saved fields hold.
void PrintPage::restoreSelectedPositions() {
    for (ImageEntry& e : entries_) {
        if (e.selected) {
            e.top = e.centerSavedTop;
            e.left = e.centerSavedLeft;
        }
    }
}

// Moves the selected images as one group: a single shift is worked out from the box around them,
// so their distances to each other stay the same.
void PrintPage::centerSelected(double pageWidth, double pageHeight) {
    bool any = false;
    IntRect box;
    for (const ImageEntry& e : entries_) {
        if (!e.selected) {
            continue;
        }
        const IntRect r = e.printRect(1.0, 1.0);
        if (!any) {
            box = r;
            any = true;
        } else {
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
    }
    if (!any) {
        return;
    }
    // A box narrower or lower than 8 is centred as if it measured 8.
    const double boxWidth = std::max(8, box.right - box.left);
    const double boxHeight = std::max(8, box.bottom - box.top);
    const double newLeft = (pageWidth - boxWidth) / 2;
    const double newTop = (pageHeight - boxHeight) / 2;
    // Truncating keeps the shift a whole number. On a page 1000 wide, a box from 100 to 401 should
    // start at 349.5, so it goes to 349 and dx is 249.
    const double dx = std::trunc(newLeft) - box.left;
    const double dy = std::trunc(newTop) - box.top;
    for (ImageEntry& e : entries_) {
        if (e.selected) {
            e.left += dx;
            e.top += dy;
            e.centered = 0;
        }
    }
}

void PrintPage::rotateSelected(bool clockwise) {
    for (ImageEntry& e : entries_) {
        if (e.selected && e.rotate(clockwise)) {
            // Adding 3 is one turn back without going negative: 0 becomes 3. When rotate fails,
            // the count stays as it was.
            e.rotation = (e.rotation + (clockwise ? 1 : 3)) % 4;
        }
    }
}

std::vector<int32_t> PrintPage::saveAndResetRotations() {
    std::vector<int32_t> saved;
    saved.reserve(entries_.size());
    for (ImageEntry& e : entries_) {
        saved.push_back(e.rotation);
        // An odd number of quarter turns exchanges width and height, so the sizes are swapped
        // back; a half turn leaves them alone.
        if (e.rotation == 1 || e.rotation == 3) {
            e.swapSizes();
        }
        e.rotation = 0;
    }
    return saved;
}

// Swapping the sizes a second time undoes the swap made by saveAndResetRotations.
void PrintPage::restoreRotations(const std::vector<int32_t>& saved) {
    for (size_t i = 0; i < entries_.size() && i < saved.size(); ++i) {
        ImageEntry& e = entries_[i];
        if (saved[i] == 1 || saved[i] == 3) {
            e.swapSizes();
        }
        e.rotation = saved[i];
    }
}

// For rotations that were changed after the save: the sizes first return to the saved state, then
// the image is turned by the difference.
void PrintPage::reapplyRotations(const std::vector<int32_t>& saved) {
    for (size_t i = 0; i < entries_.size() && i < saved.size(); ++i) {
        ImageEntry& e = entries_[i];
        if (saved[i] == 1 || saved[i] == 3) {
            e.swapSizes();
        }
        // At most one of the two loops runs. Saved 1 and now 3 gives two clockwise turns, saved 3
        // and now 1 two the other way. The bounds read e.rotation on each pass, so rotate must not
        // change it.
        for (int turn = saved[i]; turn < e.rotation; ++turn) {
            e.rotate(true);
        }
        for (int turn = e.rotation; turn < saved[i]; ++turn) {
            e.rotate(false);
        }
    }
}

void PrintPage::freePreviews() {
    for (ImageEntry& e : entries_) {
        e.freePreview();
    }
}

} // namespace plakora
