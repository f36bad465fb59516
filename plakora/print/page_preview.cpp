/*
 * Paints a page onto a white 24-bit picture, going through the images from back to front and
 * drawing each one's frame straight after its pixels, so nearer images cover farther ones together
 * with their frames. The pixels come from a scaled copy cached in each entry, rebuilt when its
 * size no longer matches the rectangle. Rebuilding averages areas in two passes, across and then
 * down, with the weights worked out once per axis. Rectangles count rows from the top while the
 * buffers store the bottom row first, so drawing flips y and scaling does not.
 */
#include "plakora/print/page_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plakora {

namespace {

// A preview rectangle beyond this on a side, or a cache beyond this many
// bytes, is not drawn: no preview frame is that large, only damaged geometry.
constexpr int kMaxPreviewSide = 32768;
constexpr size_t kMaxPreviewBytes = 256u << 20;

// For each destination index, the source indexes it covers and how much of
// each: the destination cell [d, d+1) maps onto [d·s, (d+1)·s) of the source.
struct Coverage {
    std::vector<int> first; // first source index of each destination index
    std::vector<int> count;
    std::vector<int> offset; // into weights
    // The runs of the destination indexes, end to end: the count[d] weights from offset[d] on sum
    // to 1, so an evenly coloured area keeps its value.
    std::vector<float> weights;
};

// Both sizes must be positive. Shrinking 3 to 2 gives a step of 1.5: index 0 covers source 0 fully
// and half of source 1, weights 2/3 and 1/3; index 1 gets 1/3 and 2/3 of sources 1 and 2.
// Enlarging 2 to 4, each index lies within one source, whose weight becomes 1, so pixels are
// simply repeated.
Coverage coverage(int sourceSize, int destSize) {
    Coverage c;
    c.first.resize(static_cast<size_t>(destSize));
    c.count.resize(static_cast<size_t>(destSize));
    c.offset.resize(static_cast<size_t>(destSize));
    const double step = static_cast<double>(sourceSize) / destSize;
    for (int d = 0; d < destSize; ++d) {
        const double from = d * step;
        // The product can round to just above the source size; the cap keeps the last cell inside
        // it.
        const double to = std::min<double>((d + 1) * step, sourceSize);
        int i = std::min(static_cast<int>(from), sourceSize - 1);
        c.first[static_cast<size_t>(d)] = i;
        c.offset[static_cast<size_t>(d)] = static_cast<int>(c.weights.size());
        int n = 0;
        double total = 0;
        for (; i < sourceSize && i < to; ++i) {
            const double w = std::min<double>(i + 1, to) - std::max<double>(i, from);
            if (w <= 0) {
                continue;
            }
            c.weights.push_back(static_cast<float>(w));
            total += w;
            ++n;
        }
        if (n == 0) { // rounding left the cell without a source: take the nearest
            c.weights.push_back(1.0f);
            total = 1.0;
            n = 1;
        }
        // Dividing by the sum actually gathered, not by the step, makes up for rounding at the
        // cell's ends.
        for (int k = 0; k < n; ++k) {
            c.weights[static_cast<size_t>(c.offset[static_cast<size_t>(d)] + k)] /=
                static_cast<float>(total);
        }
        c.count[static_cast<size_t>(d)] = n;
    }
    return c;
}

// Takes y from the top and drops points outside the picture, which lets frame() pass edges that
// lie off it.
void putPixel(PreviewPicture& p, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= p.width() || y >= p.height()) {
        return;
    }
    uint8_t* at = p.bits.data() + static_cast<size_t>(p.height() - 1 - y) * dibStride24(p.width()) +
                  3 * static_cast<size_t>(x);
    at[0] = b;
    at[1] = g;
    at[2] = r;
}

void frame(PreviewPicture& p, const IntRect& r, uint8_t red, uint8_t green, uint8_t blue) {
    if (r.right <= r.left || r.bottom <= r.top) {
        return;
    }
    // The loops run over the visible part only, so a huge rectangle costs no more than the
    // picture's own size. The edges keep their true positions: one lying outside is not drawn,
    // rather than moved to the border.
    const int x0 = std::max(r.left, 0), x1 = std::min(r.right, p.width());
    for (int x = x0; x < x1; ++x) {
        putPixel(p, x, r.top, red, green, blue);
        putPixel(p, x, r.bottom - 1, red, green, blue);
    }
    const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, p.height());
    for (int y = y0; y < y1; ++y) {
        putPixel(p, r.left, y, red, green, blue);
        putPixel(p, r.right - 1, y, red, green, blue);
    }
}

// Copies the entry's preview pixels onto the picture at the rectangle,
// clipped to the picture.
void blit(PreviewPicture& p, const ImageEntry& e, const IntRect& r) {
    // The size comes from the cache and only the corner from the rectangle, so the cache must
    // already match the rectangle.
    const int w = e.previewWidth, h = e.previewHeight;
    const size_t srcStride = dibStride24(w);
    const size_t dstStride = dibStride24(p.width());
    const int x0 = std::max(r.left, 0), x1 = std::min(r.left + w, p.width());
    // Without this, a negative width would turn into an enormous byte count in the copy below.
    if (x1 <= x0) {
        return;
    }
    for (int y = std::max(r.top, 0); y < std::min(r.top + h, p.height()); ++y) {
        // Both rows are flipped separately. With h = 4 and r.top = -1, picture row 0 shows the
        // image's second row from the top, stored at 4 - 1 - 1 = 2.
        const uint8_t* src = e.preview + static_cast<size_t>(h - 1 - (y - r.top)) * srcStride +
                             3 * static_cast<size_t>(x0 - r.left);
        uint8_t* dst = p.bits.data() + static_cast<size_t>(p.height() - 1 - y) * dstStride +
                       3 * static_cast<size_t>(x0);
        std::memcpy(dst, src, 3 * static_cast<size_t>(x1 - x0));
    }
}

} // namespace

// The point must lie inside a picture that is not empty, as the address is computed directly from
// it.
void PreviewPicture::pixel(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) const {
    const uint8_t* at = bits.data() + static_cast<size_t>(height() - 1 - y) * dibStride24(width()) +
                        3 * static_cast<size_t>(x);
    b = at[0];
    g = at[1];
    r = at[2];
}

// Each false return comes before the old cache is released, so the entry then still has the
// preview it had.
bool BuildEntryPreview(ImageEntry& entry, int width, int height) {
    const int sw = entry.header.header.biWidth;
    const int sh = entry.header.header.biHeight;
    if (!entry.pixels || sw <= 0 || sh <= 0 || width <= 0 || height <= 0 ||
        width > kMaxPreviewSide || height > kMaxPreviewSide ||
        dibImageBytes(width, height, 24) > kMaxPreviewBytes) {
        return false;
    }
    const size_t dstStride = dibStride24(width);
    // Zeroed because the passes below write only the 3·width pixel bytes of a row, not its
    // padding; from the C heap because freePreview releases it.
    auto* out = static_cast<uint8_t*>(std::calloc(dstStride * static_cast<size_t>(height), 1));
    if (!out) {
        return false;
    }
    const Coverage across = coverage(sw, width);
    const Coverage down = coverage(sh, height);
    const size_t srcStride = dibStride24(sw);
    // Across first, for each source row, then down; floats keep the fractions.
    std::vector<float> rows;
    // This buffer has the source's height and the target's width: 3000 rows at width 400 take 14.4
    // million bytes in four-byte floats.
    try {
        rows.resize(static_cast<size_t>(sh) * static_cast<size_t>(width) * 3);
    } catch (const std::bad_alloc&) {
        std::free(out);
        return false;
    }
    for (int y = 0; y < sh; ++y) {
        const uint8_t* src = entry.pixels + static_cast<size_t>(y) * srcStride; // stored order
        float* dst = rows.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; ++x) {
            float b = 0, g = 0, r = 0;
            const int first = across.first[static_cast<size_t>(x)];
            const float* w = across.weights.data() + across.offset[static_cast<size_t>(x)];
            for (int k = 0; k < across.count[static_cast<size_t>(x)]; ++k) {
                const uint8_t* px = src + 3 * static_cast<size_t>(first + k);
                b += w[k] * px[0];
                g += w[k] * px[1];
                r += w[k] * px[2];
            }
            dst[3 * x] = b;
            dst[3 * x + 1] = g;
            dst[3 * x + 2] = r;
        }
    }
    // Rows are bottom-up in both pictures, so the stored order maps straight.
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = out + static_cast<size_t>(y) * dstStride;
        const int first = down.first[static_cast<size_t>(y)];
        const float* w = down.weights.data() + down.offset[static_cast<size_t>(y)];
        // The three colours are weighted alike in this pass, so it runs over single values instead
        // of pixels.
        for (int x = 0; x < 3 * width; ++x) {
            float v = 0;
            for (int k = 0; k < down.count[static_cast<size_t>(y)]; ++k) {
                v += w[k] * rows[static_cast<size_t>(first + k) * static_cast<size_t>(width) * 3 +
                                 static_cast<size_t>(x)];
            }
            // Rounded, since a float sum for full white may end just below 255 and would be cut to
            // 254; clamped, since a value above 255 would wrap in a byte.
            dst[x] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    entry.freePreview();
    entry.preview = out;
    entry.previewWidth = width;
    entry.previewHeight = height;
    return true;
}

// Three images give 2, 1, 0. The size is made signed before the subtraction, so an empty page
// starts at -1 and gives an empty order.
std::vector<int> InitialZOrder(const PrintPage& page) {
    std::vector<int> order;
    for (int i = static_cast<int>(page.size()) - 1; i >= 0; --i) {
        order.push_back(i);
    }
    return order;
}

PreviewPicture PaintPagePreview(PrintPage& page, const std::vector<int>& backToFront,
                                int frontIndex, int width, int height, double scaleX,
                                double scaleY) {
    PreviewPicture p;
    if (width <= 0 || height <= 0 || width > kMaxPreviewSide || height > kMaxPreviewSide) {
        return p;
    }
    if (!page.empty()) {
        p.info.header = page.entries().front().header.header;
    }
    // On an empty page the header is still all zero, so these fields are set in either case.
    p.info.header.biSize = sizeof(DibHeader);
    p.info.header.biPlanes = 1;
    dibMake24Bit(p.info.header, width, height);
    try {
        p.bits.assign(dibImageBytes(width, height, 24), 0xFF);
    } catch (const std::bad_alloc&) {
        // A fresh picture, because p already carries the header of the wanted size.
        return PreviewPicture{};
    }
    // The white fill must not whiten the row padding.
    const size_t stride = dibStride24(width);
    // At width 5 a row has 15 pixel bytes in a stride of 16, so one byte is cleared; at width 4
    // there is none.
    for (int y = 0; y < height; ++y) {
        std::memset(p.bits.data() + static_cast<size_t>(y) * stride +
                        3 * static_cast<size_t>(width),
                    0, stride - 3 * static_cast<size_t>(width));
    }
    for (int index : backToFront) {
        if (index < 0 || static_cast<size_t>(index) >= page.size()) {
            continue;
        }
        ImageEntry& e = page.entries()[static_cast<size_t>(index)];
        const IntRect r = e.printRect(scaleX, scaleY);
        // Widened first, as the difference of two ints may not fit in one: from -2,000,000,000 to
        // 2,000,000,000 is 4,000,000,000.
        const int64_t w = static_cast<int64_t>(r.right) - r.left;
        const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
        if (w > 0 && h > 0 && w <= kMaxPreviewSide && h <= kMaxPreviewSide) {
            // Only the size is compared. Code that changes the working pixels but keeps the
            // rectangle's size must free the preview, or the old picture is painted again.
            const bool cached = e.preview && e.previewWidth == w && e.previewHeight == h;
            if (cached || BuildEntryPreview(e, static_cast<int>(w), static_cast<int>(h))) {
                blit(p, e, r);
            }
        }
        // Reached even when no pixels could be drawn, so the image's place still shows. frontIndex
        // picks the colour only; the stacking comes from the list's order.
        if (index == frontIndex) {
            frame(p, r, 0, 255, 0);
        } else {
            frame(p, r, 0, 0, 255);
        }
    }
    return p;
}

} // namespace plakora
