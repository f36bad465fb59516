/*
 * Runs an image through the transform engine and hands back a new 24-bit image in one block. The
 * source is first brought to 24 bits, then the layout fixes the result's size, the buffer is
 * allocated and the pixels are rendered into it. The header is written last, and the caller's
 * pointers are set only once everything has succeeded.
 */
#include "velmora/ops/transform.h"

#include <cstring>

#include "velmora/doc/convert_24bit.h"
#include "velmora/doc/editor_bits.h"
#include "velmora/ops/large_buffer.h"

namespace velmora {

namespace {

// Frees a result passed in and clears both pointers.
void ClearResult(DibHeader** resultHeader, DibBits** resultBits) {
    if (resultBits) {
        FreeEditorBits(*resultBits);
        *resultBits = nullptr;
    }
    // The header shares the block with the pixels, so it is cleared without a free of its own.
    if (resultHeader) {
        *resultHeader = nullptr;
    }
}

} // namespace

bool TransformImage(const DibHeader* sourceHeader, const DibBits* sourceBits,
                    DibHeader** resultHeader, DibBits** resultBits, const Transform2x2& transform,
                    const ProgressCallback& progress) {
    // Clearing first leaves both results null on every failure below. The source must therefore
    // not lie in the block passed in as the old result.
    ClearResult(resultHeader, resultBits);
    if (!sourceHeader || !sourceBits || !resultHeader || !resultBits ||
        sourceHeader->biWidth <= 0 || sourceHeader->biHeight <= 0) {
        return false;
    }
    // Palette and 16-bit images are worked on as a 24-bit copy.
    const Pixels24 pixels(*sourceHeader, sourceBits);
    if (!pixels.bits()) {
        return false;
    }
    DibHeader header = pixels.header();

    TransformLayout layout;
    if (!LayoutTransform(header.biWidth, header.biHeight, transform, layout)) {
        return false;
    }
    const size_t bytes = dibStride24(layout.width) * static_cast<size_t>(layout.height);
    DibBits* out = AllocateEditorBits(bytes);
    if (!out) {
        return false;
    }
    AdviseLargeBuffer(out, bytes);
    const SourceImage source{pixels.bits(), header.biWidth, header.biHeight, dibStride24(header.biWidth)};
    if (!RenderTransform(source, layout, out, progress)) {
        FreeEditorBits(out);
        return false;
    }
    // The header keeps the source's size until here, because the layout and the source description
    // read it.
    dibMake24Bit(header, layout.width, layout.height);
    DibHeader* front = EditorHeaderOf(out);
    std::memcpy(front, &header, sizeof header);
    *resultHeader = front;
    *resultBits = out;
    return true;
}

} // namespace velmora
