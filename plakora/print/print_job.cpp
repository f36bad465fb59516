/*
 * Carries out the operations that span the pages of a print job: finding, inserting and counting
 * images, redistributing them, dropping empty pages and walking over them. Page indexes are plain
 * positions, so whatever renumbers the pages also has to correct or reset the insertion page.
 * Scales and sizes are judged over the whole job through forEach, while first and next walk the
 * same order with a stored cursor that settle moves on to an existing entry.
 */
#include "plakora/print/print_job.h"

#include <cmath>

namespace plakora {

PrintJob::PrintJob() { addPage(); }

PrintJob::~PrintJob() {
    for (PrintPage& p : pages_) {
        for (ImageEntry& e : p.entries()) {
            e.freePixelsAndPreview();
        }
    }
}

void PrintJob::addPage() { pages_.emplace_back(); }

ImageEntry& PrintJob::insert(const ImageEntry& entry) {
    // An index past the last page falls back to the first page too, so with 3 pages an index of 5
    // inserts on page 0. This relies on the job having at least one page.
    const bool valid = insertionPage_ >= 0 && insertionPage_ < pageCount();
    return pages_[valid ? static_cast<size_t>(insertionPage_) : 0].insert(entry);
}

ImageEntry* PrintJob::find(const char* path) {
    for (PrintPage& p : pages_) {
        if (ImageEntry* e = p.find(path)) {
            return e;
        }
    }
    return nullptr;
}

bool PrintJob::remove(const char* path) {
    for (PrintPage& p : pages_) {
        if (p.remove(path)) {
            return true;
        }
    }
    return false;
}

int PrintJob::totalImages() const {
    int total = 0;
    for (const PrintPage& p : pages_) {
        total += static_cast<int>(p.size());
    }
    return total;
}

// The buffers are freed while the entries still exist, since dropping the pages takes away the way
// to reach them. The new page keeps index 0 valid for insert.
void PrintJob::clear() {
    for (PrintPage& p : pages_) {
        for (ImageEntry& e : p.entries()) {
            e.freePixelsAndPreview();
        }
    }
    pages_.clear();
    insertionPage_ = -1;
    addPage();
}

void PrintJob::clearImages() {
    for (PrintPage& p : pages_) {
        p.clear();
    }
}

// An n below 1 changes nothing, which also keeps the division below from dividing by zero.
void PrintJob::repaginate(int n) {
    if (n < 1) {
        return;
    }
    std::vector<ImageEntry> all;
    all.reserve(static_cast<size_t>(totalImages()));
    forEach([&](const ImageEntry& e) { all.push_back(e); });
    // The old pages go without freePixelsAndPreview, unlike in clear, because the entries carry on
    // as the copies in all.
    pages_.clear();
    // Rounds up: 7 entries at 3 a page give (7 + 2) / 3 = 3 pages, holding 3, 3 and 1.
    const size_t count = (all.size() + static_cast<size_t>(n) - 1) / static_cast<size_t>(n);
    for (size_t page = 0; page < count; ++page) {
        addPage();
        for (size_t i = page * static_cast<size_t>(n);
             i < all.size() && i < (page + 1) * static_cast<size_t>(n); ++i) {
            // Entries from several old pages arrive in traversal order, which
            // need not be path order; inserting keeps each page sorted (and
            // equal paths in the order they came).
            pages_.back().insert(all[i]);
        }
    }
    if (pages_.empty()) {
        addPage();
    }
    insertionPage_ = -1;
}

void PrintJob::removeEmptyPages(int& currentPage) {
    const int count = pageCount();
    const bool currentEmpty =
        currentPage >= 0 && currentPage < count && pages_[static_cast<size_t>(currentPage)].empty();
    // When the current page is about to go, the nearest page with images before it takes over, or
    // failing that the nearest after it. It is marked rather than remembered by index, as the
    // indexes shift below.
    bool chose = false;
    if (currentEmpty) {
        for (int i = currentPage - 1; i >= 0 && !chose; --i) {
            if (!pages_[static_cast<size_t>(i)].empty()) {
                pages_[static_cast<size_t>(i)].marker = 1;
                chose = true;
            }
        }
        for (int i = currentPage + 1; i < count && !chose; ++i) {
            if (!pages_[static_cast<size_t>(i)].empty()) {
                pages_[static_cast<size_t>(i)].marker = 1;
                chose = true;
            }
        }
    }
    // The current page and the insertion page, when they are kept, move down
    // by the empty pages before them; an insertion page that goes is forgotten.
    int kept = 0;
    // With page sizes 2, 0, 3 and current page 2, the last page is reached with kept at 1, so the
    // current page becomes 1. If -1 remains, the caller's index is left as it was.
    int newCurrent = -1;
    int newInsertion = -1;
    std::vector<PrintPage> left;
    for (int i = 0; i < count; ++i) {
        PrintPage& p = pages_[static_cast<size_t>(i)];
        if (p.empty()) {
            continue;
        }
        if ((chose && p.marker) || (!currentEmpty && i == currentPage)) {
            newCurrent = kept;
        }
        if (i == insertionPage_) {
            newInsertion = kept;
        }
        // Cleared before the move, so that a later call doesn't find an old mark.
        p.marker = 0;
        left.push_back(std::move(p));
        ++kept;
    }
    pages_ = std::move(left);
    if (pages_.empty()) {
        addPage();
        newCurrent = 0;
    }
    if (newCurrent >= 0) {
        currentPage = newCurrent;
    }
    insertionPage_ = newInsertion;
}

// A picture and one turned by a quarter count as the same size, such as 3000 x 2000 and 2000 x
// 3000. A job without images gives true.
bool PrintJob::allSameSize() const {
    bool any = false;
    int w = 0, h = 0;
    bool same = true;
    forEach([&](const ImageEntry& e) {
        if (!any) {
            any = true;
            w = e.fullWidth;
            h = e.fullHeight;
        } else if (!((e.fullWidth == w && e.fullHeight == h) ||
                     (e.fullWidth == h && e.fullHeight == w))) {
            same = false;
        }
    });
    return same;
}

// The first scale other than -1.0, which stands for unset, is the reference; later ones count only
// when positive. Scales 0.5, -1.0 and 0.50005 give 0.5, while 0.5 and 0.6 give none, as does a job
// with no scale set.
std::optional<double> PrintJob::commonScale() const {
    std::optional<double> first;
    bool agree = true;
    forEach([&](const ImageEntry& e) {
        if (!first) {
            if (e.scale != -1.0) {
                first = e.scale;
            }
        } else if (e.scale > 0 && std::fabs(e.scale - *first) > 0.0001) {
            agree = false;
        }
    });
    return agree ? first : std::nullopt;
}

void PrintJob::assignUnsetScales(int page, double scaleAt100) {
    if (page < 0 || page >= pageCount()) {
        return;
    }
    // Asked before the loop and over the whole job, so images on other pages count and the scales
    // assigned here don't.
    const std::optional<double> common = commonScale();
    const double scale = common && allSameSize() ? *common : scaleAt100;
    for (ImageEntry& e : pages_[static_cast<size_t>(page)].entries()) {
        if (e.scale == -1.0) {
            e.scale = scale;
            e.width = e.fullWidth * scale;
            e.height = e.fullHeight * scale;
        }
    }
}

int PrintJob::countToLoad() const {
    int count = 0;
    // An entry with pixels still counts when it is rotated; one that meets both conditions counts
    // once.
    forEach([&](const ImageEntry& e) { count += !e.pixels || e.rotation != 0; });
    return count;
}

void PrintJob::applyStoredRotations(bool forward) {
    for (PrintPage& p : pages_) {
        for (ImageEntry& e : p.entries()) {
            e.applyStoredRotation(forward);
        }
    }
}

// Steps over finished and empty pages. With page sizes 2, 0, 1, moving on from the second entry
// leads straight to the one on the third page.
ImageEntry* PrintJob::settle() {
    while (cursorPage_ < pages_.size() && cursorEntry_ >= pages_[cursorPage_].size()) {
        ++cursorPage_;
        cursorEntry_ = 0;
    }
    return cursorPage_ < pages_.size() ? &pages_[cursorPage_].entries()[cursorEntry_] : nullptr;
}

ImageEntry* PrintJob::first() {
    cursorPage_ = 0;
    cursorEntry_ = 0;
    return settle();
}

// Call first beforehand, or the first entry is skipped. The cursor holds indexes, so removing the
// current entry during a walk makes the next one be passed over. At the end it stays put and
// further calls return null again.
ImageEntry* PrintJob::next() {
    if (cursorPage_ < pages_.size()) {
        ++cursorEntry_;
    }
    return settle();
}

} // namespace plakora
