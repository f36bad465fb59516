#include "tavix/gif_lzw.h"

#include <cstring>
#include <memory>

namespace tavix::gif {

namespace {

constexpr int kMaxCode = 4095;

// Collects codes least significant bit first and hands the bytes on in
// sub-blocks: a length byte followed by up to 255 data bytes.
class BlockPacker {
public:
    explicit BlockPacker(ByteSink& sink) : sink_(sink) {}

    void put(unsigned code, int width) {
        bits_ |= uint64_t{code} << count_;
        count_ += width;
        while (count_ >= 8) {
            block_[++fill_] = static_cast<uint8_t>(bits_);
            bits_ >>= 8;
            count_ -= 8;
            if (fill_ == 255) {
                emitBlock();
            }
        }
    }

    // Completes the last byte with zero bits, writes what is left and the
    // zero-length block that ends the image data.
    void finish() {
        if (count_ > 0) {
            block_[++fill_] = static_cast<uint8_t>(bits_);
            bits_ = 0;
            count_ = 0;
        }
        if (fill_ > 0) {
            emitBlock();
        }
        const uint8_t terminator = 0;
        sink_.write(&terminator, 1);
    }

private:
    void emitBlock() {
        block_[0] = static_cast<uint8_t>(fill_);
        sink_.write(block_, static_cast<size_t>(fill_) + 1);
        fill_ = 0;
    }

    ByteSink& sink_;
    uint64_t bits_ = 0;
    int count_ = 0;
    int fill_ = 0;
    uint8_t block_[256] = {};
};

// The dictionary: for every code, the codes that extend it by one pixel. An
// open-addressing hash keyed by (prefix code, pixel) holds the same strings as
// a tree of the codes would, so the coded stream is the same.
class Dictionary {
public:
    void clear() { std::memset(slots_, 0, sizeof slots_); }

    // The code of prefix followed by pixel, or -1 (with the empty slot to fill
    // left in slot).
    int find(unsigned prefix, unsigned pixel, unsigned& slot) const {
        const uint32_t key = (prefix << 8) | pixel;
        unsigned i = (key * 2654435761u) >> (32 - kBits);
        for (;;) {
            const uint32_t entry = slots_[i];
            if (entry == 0) {
                slot = i;
                return -1;
            }
            if ((entry >> 12) == key) {
                return static_cast<int>(entry & 0xFFF);
            }
            i = (i + 1) & (kSize - 1);
        }
    }

    // Codes are never below 4, so a filled slot is never zero.
    void add(unsigned slot, unsigned prefix, unsigned pixel, unsigned code) {
        slots_[slot] = (((prefix << 8) | pixel) << 12) | code;
    }

private:
    static constexpr int kBits = 13;
    static constexpr unsigned kSize = 1u << kBits;
    uint32_t slots_[kSize];
};

} // namespace

void encodeLzw(const IndexPicture& picture, int minCodeSize, ByteSink& sink) {
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    const unsigned firstCode = clearCode + 2;
    const int firstWidth = minCodeSize + 1;

    BlockPacker out(sink);
    auto dictionary = std::make_unique_for_overwrite<Dictionary>();
    dictionary->clear();
    int width = firstWidth;
    unsigned nextCode = firstCode;
    out.put(clearCode, width);

    bool havePrefix = false;
    unsigned prefix = 0;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.topRow + y * picture.rowStep;
        for (int x = 0; x < picture.width; ++x) {
            const unsigned pixel = row[x];
            if (!havePrefix) {
                prefix = pixel;
                havePrefix = true;
                continue;
            }
            unsigned slot = 0;
            const int code = dictionary->find(prefix, pixel, slot);
            if (code >= 0) {
                prefix = static_cast<unsigned>(code);
                continue;
            }
            out.put(prefix, width);
            if (nextCode == kMaxCode) {
                // Adding this string would use the last code: send the pixel on
                // its own, clear, and start afresh with the pixel after it.
                out.put(pixel, width);
                out.put(clearCode, width);
                dictionary->clear();
                width = firstWidth;
                nextCode = firstCode;
                havePrefix = false;
                continue;
            }
            dictionary->add(slot, prefix, pixel, nextCode);
            if (nextCode == (1u << width)) {
                ++width;
            }
            ++nextCode;
            prefix = pixel;
        }
    }
    if (havePrefix) {
        out.put(prefix, width);
    }
    out.put(endCode, width);
    out.finish();
}

} // namespace tavix::gif
