/*
 * Extracts the fourth plane of a Photoshop file's merged picture straight from the file's bytes. A
 * bounds-checked cursor reads the header and steps over three length-prefixed sections to reach
 * the image data, where the planes stand one after another. Raw data is copied from behind the
 * three colour planes; run-length data is located through its table of row lengths and unpacked
 * row by row. An unsupported header or compression, or a failed read, gives an empty result.
 */
#include "tavix/psd_alpha.h"

namespace tavix {

namespace {

// Big-endian cursor over bytes it does not own, which must outlive it. A failed skip or u16 leaves
// it in place, but a failed u32 may already have consumed two bytes, so callers give up after a
// failure.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool skip(uint64_t n) {
        // Comparing against what is left, before moving, keeps an oversized length from pushing
        // the pointer past the end.
        if (n > remaining()) {
            return false;
        }
        p_ += n;
        return true;
    }
    bool u16(uint32_t& v) {
        if (remaining() < 2) {
            return false;
        }
        v = (uint32_t{p_[0]} << 8) | p_[1];
        p_ += 2;
        return true;
    }
    bool u32(uint32_t& v) {
        uint32_t hi = 0, lo = 0;
        if (!u16(hi) || !u16(lo)) {
            return false;
        }
        v = (hi << 16) | lo;
        return true;
    }
    const uint8_t* position() const { return p_; }
    uint64_t remaining() const { return static_cast<uint64_t>(end_ - p_); }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// One row of PackBits data into exactly width bytes.
bool unpackRow(const uint8_t* src, size_t length, uint8_t* dst, uint32_t width) {
    size_t i = 0;
    uint32_t out = 0;
    while (i < length && out < width) {
        // The control byte is signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats the
        // next byte 1 - n times, and -128 does nothing. For example, 0xFE is -2, so FE 07 writes
        // three bytes of 7.
        const int8_t n = static_cast<int8_t>(src[i++]);
        if (n >= 0) {
            const uint32_t count = static_cast<uint32_t>(n) + 1;
            if (i + count > length || out + count > width) {
                return false;
            }
            for (uint32_t k = 0; k < count; ++k) {
                dst[out++] = src[i++];
            }
        } else if (n != -128) {
            const uint32_t count = static_cast<uint32_t>(1 - n);
            if (i >= length || out + count > width) {
                return false;
            }
            for (uint32_t k = 0; k < count; ++k) {
                dst[out++] = src[i];
            }
            ++i;
        }
    }
    // A row that runs out early is a failure; source bytes left over once the row is full are
    // ignored.
    return out == width;
}

} // namespace

std::vector<uint8_t> readPsdAlpha(const uint8_t* data, size_t size) {
    Reader in(data, size);
    uint32_t signature = 0, version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0;
    if (!in.u32(signature) || signature != 0x38425053 || !in.u16(version) || version != 1 ||
        !in.skip(6) || !in.u16(channels) || !in.u32(height) || !in.u32(width) || !in.u16(depth) ||
        !in.u16(mode)) {
        return {};
    }
    if (channels < 4 || depth != 8 || mode != 3 || width == 0 || height == 0) {
        return {};
    }
    for (int section = 0; section < 3; ++section) { // colour mode, resources, layers
        uint32_t length = 0;
        if (!in.u32(length) || !in.skip(length)) {
            return {};
        }
    }
    uint32_t compression = 0;
    if (!in.u16(compression)) {
        return {};
    }
    const uint64_t plane = uint64_t{width} * height;
    std::vector<uint8_t> alpha;
    if (compression == 0) {
        if (in.remaining() < plane * 4) {
            return {};
        }
        const uint8_t* a = in.position() + plane * 3;
        alpha.assign(a, a + plane);
    } else if (compression == 1) {
        // A table of every row's byte count, channel after channel, then the rows.
        const uint64_t rows = uint64_t{height} * channels;
        if (in.remaining() < rows * 2) {
            return {};
        }
        const uint8_t* counts = in.position();
        uint64_t offset = rows * 2;
        // The alpha rows begin after all the packed colour rows, so their lengths are summed
        // instead of unpacking them. With height 2 and four channels the table takes 16 bytes,
        // entries 0 to 5 are added to that, and entries 6 and 7 describe the alpha rows.
        for (uint64_t r = 0; r < uint64_t{height} * 3; ++r) {
            offset += (uint32_t{counts[2 * r]} << 8) | counts[2 * r + 1];
        }
        alpha.resize(plane);
        for (uint32_t y = 0; y < height; ++y) {
            const uint64_t r = uint64_t{height} * 3 + y;
            const uint32_t length = (uint32_t{counts[2 * r]} << 8) | counts[2 * r + 1];
            // The cursor still stands at the start of the table, so offset and remaining() are
            // measured from the same point.
            if (offset + length > in.remaining() ||
                !unpackRow(in.position() + offset, length, alpha.data() + uint64_t{y} * width,
                           width)) {
                return {};
            }
            offset += length;
        }
    }
    return alpha;
}

} // namespace tavix
