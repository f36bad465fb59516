// The editor's entry to the transform engine: rotation, flips, resizing and
// the rotation preview all produce their result through TransformImage.
#pragma once

#include "platform/dib.h"
#include "imaging/transform_engine.h"

namespace velmora {

// Transforms the image (header followed by its palette when it has fewer than
// 24 bits, which are expanded first) into one editor-allocated block: the
// 40-byte header (the source's, with the new width and height, 24 bits, and
// biSizeImage width × 3 × height) in front of the pixels. *resultBits points at
// the pixels and is released with FreeEditorBits; *resultHeader points at the
// header in front of them. A result passed in is freed first. False, both
// pointers null, for a singular transform, an empty or oversized result, no
// memory, or when the progress callback cancelled the bilinear path.
bool TransformImage(const DibHeader* sourceHeader, const DibBits* sourceBits,
                    DibHeader** resultHeader, DibBits** resultBits, const Transform2x2& transform,
                    const ProgressCallback& progress = {});

} // namespace velmora
