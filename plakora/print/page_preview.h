// The page preview: a white page with every image at its preview rectangle,
// framed green for the front image and blue for the others. The layout page
// shows it; a saved print keeps it as its picture.
#pragma once

#include <cstdint>
#include <vector>

#include "plakora/print/print_page.h"
#include "platform/dib.h"

namespace plakora {

// A 24-bit picture in the suite's form (header, bottom-up rows padded to 4
// bytes) that Tavix's WriteImage can write.
struct PreviewPicture {
    DibInfo info{};
    std::vector<uint8_t> bits;

    int width() const { return info.header.biWidth; }
    int height() const { return info.header.biHeight; }
    bool empty() const { return bits.empty(); }
    // Red, green and blue of the pixel at column x, row y from the top.
    void pixel(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) const;
};

// Paints a width x height preview of the page. backToFront lists indexes of
// page.entries() from the back to the front; the image at frontIndex gets
// the green frame (-1: none). Each image is drawn at its printRect(scaleX,
// scaleY) from its cached preview pixels, which are rebuilt from the working
// pixels by area averaging when missing or of another size; an image without
// working pixels gets its frame only. The frame is the rectangle's outermost
// pixels (right and bottom exclusive). The picture's header is taken from the
// first image's, made 24-bit of the preview's size. An empty picture when the
// size is not positive or memory runs out.
PreviewPicture PaintPagePreview(PrintPage& page, const std::vector<int>& backToFront,
                                int frontIndex, int width, int height, double scaleX,
                                double scaleY);

// The z-order a page gets when it is first shown: path order with the first
// image at the front, listed back to front.
std::vector<int> InitialZOrder(const PrintPage& page);

// Scales the entry's working pixels to width x height by area averaging
// into its preview cache (malloc'd, freed by ImageEntry::freePreview). False
// when it has no working pixels, the size is not positive or memory runs out.
bool BuildEntryPreview(ImageEntry& entry, int width, int height);

} // namespace plakora
