// What Plakora prints: the printer pages in order, each with its images.
// Outside repaginate and removeEmptyPages the job always has a page.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "plakora/print/print_page.h"

namespace plakora {

class PrintJob {
public:
    PrintJob();
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    std::vector<PrintPage>& pages() { return pages_; }
    const std::vector<PrintPage>& pages() const { return pages_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    bool isLastPage(int page) const { return page == pageCount() - 1; }

    void addPage();
    // The page insert puts new entries on; a negative index means the first.
    void setInsertionPage(int page) { insertionPage_ = page; }
    ImageEntry& insert(const ImageEntry& entry);
    ImageEntry* find(const char* path);
    // Removes the first entry with that path from the first page holding one.
    bool remove(const char* path);
    int totalImages() const;

    // Frees every entry's pixels and leaves one empty page.
    void clear();
    // Empties every page, keeping the pages (the buffers are the caller's).
    void clearImages();
    // n entries a page, in traversal order, each page in path order; the
    // last page takes the rest. The insertion page is forgotten.
    void repaginate(int n);
    // Drops the empty pages and updates the caller's current page index. A
    // kept insertion page follows its page; a dropped one is forgotten.
    void removeEmptyPages(int& currentPage);

    bool allSameSize() const;
    std::optional<double> commonScale() const;
    // When a page is shown: each of its entries without a scale gets the
    // common scale when all images have the same size and one exists, else
    // the scale at 100 %; its printed size follows.
    void assignUnsetScales(int page, double scaleAt100);
    int countToLoad() const;
    void applyStoredRotations(bool forward);

    // Traversal over all images: pages in order, each page's entries in path
    // order; null at the end.
    ImageEntry* first();
    ImageEntry* next();

private:
    template <typename F>
    void forEach(F f) const {
        for (const PrintPage& p : pages_) {
            for (const ImageEntry& e : p.entries()) {
                f(e);
            }
        }
    }
    ImageEntry* settle();

    std::vector<PrintPage> pages_;
    int insertionPage_ = -1;
    size_t cursorPage_ = 0;
    size_t cursorEntry_ = 0;
};

} // namespace plakora
