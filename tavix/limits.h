// The limits every reader holds to, so that any picture the library accepts
// can be read within a known amount of memory.
//
// A read holds, at its peak, one of: the file's bytes and what the loader has
// allocated for the picture; the loader's picture and its conversion to 8-bit
// RGB (with a step through 8-bit samples of the same channels for deeper
// pictures); or that RGB picture and the returned bitmap. With the file at
// most kMaxFileBytes and the loader's picture at most kMaxDecodedBytes that
// comes to some 1.5 GB; the JPEG decoders hold the file, the bitmap and at
// most kMaxJpegDecoderMemory of their own. Hence kReadMemoryBoundMB.
#pragma once

#include <cstdint>

namespace tavix {

// The largest picture any reader decodes, in pixels (268 megapixels).
inline constexpr uint64_t kMaxPixels = uint64_t{1} << 28;
// The most a loader may allocate for a picture as its file declares it (the
// picture in the loader's layout, and any whole-picture working copy it keeps
// while decoding): an 8-bit RGB picture at the pixel cap, with room for the
// tables a loader keeps a row (a pointer, an offset and a length) for its rows.
inline constexpr uint64_t kMaxDecodedBytes = 3 * kMaxPixels + (uint64_t{16} << 20);
// The largest file read; every file is read into memory whole.
inline constexpr uint64_t kMaxFileBytes = uint64_t{512} << 20;
// The most a JPEG decoder keeps of its own (the coefficients of a whole
// progressive picture while its scans arrive).
inline constexpr long kMaxJpegDecoderMemory = 640L << 20;
// What a read takes at most, in megabytes of 2^20 bytes.
inline constexpr unsigned kReadMemoryBoundMB = 2048;

// True when a picture of that many pixels, for which the loader allocates
// that many bytes, may be handed to it.
inline constexpr bool withinLimits(uint64_t pixels, uint64_t decodedBytes) {
    return pixels <= kMaxPixels && decodedBytes <= kMaxDecodedBytes;
}

} // namespace tavix
