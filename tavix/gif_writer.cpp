// WriteDib2Gif: one still picture as a GIF89a file. Pictures of more than 8 bits
// per pixel are reduced to a palette first; 1-, 2- and 4-bit pictures are
// unpacked to one index per pixel and keep their table size.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>

#include "tavix/file_descriptor.h"
#include "tavix/gif_lzw.h"
#include "tavix/gif_quantizer.h"
#include "tavix/replacing_file.h"
#include "tavix/tavix.h"

namespace tavix::gif {

namespace {

// GIF stores width and height in 16 bits.
constexpr int32_t kMaxSide = 0xFFFF;

// Buffers the file's bytes and writes them out in large pieces; the first write
// error sticks and every later byte is dropped.
class FileSink final : public ByteSink {
public:
    explicit FileSink(int fd) : fd_(fd), buffer_(new (std::nothrow) uint8_t[kSize]) {
        failed_ = !buffer_;
    }

    void write(const uint8_t* data, size_t size) override {
        if (failed_) {
            return;
        }
        if (fill_ + size > kSize) {
            flush();
            if (size > kSize) {
                writeAll(data, size);
                return;
            }
        }
        std::memcpy(buffer_.get() + fill_, data, size);
        fill_ += size;
    }
    void byte(uint8_t b) { write(&b, 1); }
    void word(unsigned v) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        write(bytes, 2);
    }

    // True when every byte reached the file.
    bool flush() {
        if (!failed_ && fill_ > 0) {
            writeAll(buffer_.get(), fill_);
            fill_ = 0;
        }
        return !failed_;
    }

private:
    static constexpr size_t kSize = size_t{1} << 18;

    void writeAll(const uint8_t* data, size_t size) {
        while (size > 0 && !failed_) {
            const ssize_t n = ::write(fd_, data, size);
            if (n > 0) {
                data += n;
                size -= static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                failed_ = true; // includes a write that took no byte at all
            }
        }
    }

    int fd_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t fill_ = 0;
    bool failed_ = false;
};

// The picture as written: one palette index per pixel, rows bottom-up as in the
// bitmap, and the palette with all 256 entries (those beyond used are zero).
struct Working {
    int width = 0;
    int height = 0;
    int bits = 8; // n: the colour table has 2^n entries
    size_t stride = 0;
    const uint8_t* rows = nullptr;
    std::unique_ptr<uint8_t[]> ownRows;
    Palette palette;
};

bool validBitCount(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// Builds the working picture from the packed bitmap; false when memory runs out.
bool prepare(const DibHeader& header, const uint8_t* packed, Working& w) {
    w.width = header.biWidth;
    w.height = header.biHeight;
    const int bits = header.biBitCount;
    const RgbQuad* colors = reinterpret_cast<const RgbQuad*>(packed + sizeof(DibHeader));
    const uint32_t colorCount = dibPaletteEntries(header);
    const uint8_t* pixels = packed + sizeof(DibHeader) + colorCount * sizeof(RgbQuad);
    const size_t sourceStride = dibStride(w.width, bits);

    if (bits <= 8) {
        // The bitmap's own palette, completed with black to 256 entries.
        std::memcpy(w.palette.colors, colors, colorCount * sizeof(RgbQuad));
        w.palette.used = static_cast<int>(colorCount);
        w.bits = bits;
        if (bits == 8) {
            w.stride = sourceStride;
            w.rows = pixels;
            return true;
        }
    }
    w.stride = dibStride(w.width, 8);
    w.ownRows.reset(new (std::nothrow) uint8_t[w.stride * size_t(w.height)]);
    if (!w.ownRows) {
        return false;
    }
    uint8_t* out = w.ownRows.get();
    w.rows = out;
    if (bits < 8) {
        // Pixels fill each byte from its most significant bits down.
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int y = 0; y < w.height; ++y) {
            const uint8_t* in = pixels + size_t(y) * sourceStride;
            uint8_t* row = out + size_t(y) * w.stride;
            for (int x = 0; x < w.width; ++x) {
                const int shift = 8 - bits * (x % perByte + 1);
                row[x] = static_cast<uint8_t>((in[x / perByte] >> shift) & mask);
            }
        }
        return true;
    }
    const TrueColorRows source{pixels, sourceStride, w.width, w.height, bits / 8};
    reduceColors(source, IndexRows{out, w.stride}, w.palette);
    w.bits = 8;
    return true;
}

void writeColorTable(FileSink& out, const Palette& palette, int entries, int fromPalette) {
    uint8_t table[256 * 3] = {};
    for (int i = 0; i < fromPalette; ++i) {
        table[3 * i + 0] = palette.colors[i].rgbRed;
        table[3 * i + 1] = palette.colors[i].rgbGreen;
        table[3 * i + 2] = palette.colors[i].rgbBlue;
    }
    out.write(table, size_t(entries) * 3);
}

void writeFile(FileSink& out, const Working& w) {
    const int entries = 1 << w.bits;
    static const uint8_t signature[6] = {'G', 'I', 'F', '8', '9', 'a'};
    out.write(signature, sizeof signature);
    out.word(unsigned(w.width));
    out.word(unsigned(w.height));
    out.byte(static_cast<uint8_t>(0xF0 | (w.bits - 1)));
    out.byte(0); // background index
    out.byte(0); // aspect ratio
    writeColorTable(out, w.palette, entries, std::min(w.palette.used, entries));

    static const uint8_t graphicControl[8] = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
    out.write(graphicControl, sizeof graphicControl);

    out.byte(0x2C);
    out.word(0);
    out.word(0);
    out.word(unsigned(w.width));
    out.word(unsigned(w.height));
    out.byte(static_cast<uint8_t>(0x80 | (w.bits - 1)));
    writeColorTable(out, w.palette, entries, entries);

    const int minCodeSize = w.bits == 1 ? 2 : w.bits;
    out.byte(static_cast<uint8_t>(minCodeSize));
    const uint8_t* topRow = w.rows + size_t(w.height - 1) * w.stride;
    encodeLzw(IndexPicture{topRow, -static_cast<ptrdiff_t>(w.stride), w.width, w.height},
              minCodeSize, out);
    out.byte(0x3B);
}

int writeGif(const char* path, const void* packedBitmap) {
    DibHeader header;
    std::memcpy(&header, packedBitmap, sizeof header);
    if (header.biWidth <= 0 || header.biWidth > kMaxSide || header.biHeight <= 0 ||
        header.biHeight > kMaxSide || header.biClrUsed > kDibMaxColors ||
        !validBitCount(header.biBitCount)) {
        return 0;
    }

    ReplacingFile target(path);
    FileDescriptor file(
        ::open(target.path().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return 0;
    }
    auto working = std::make_unique<Working>();
    if (!prepare(header, static_cast<const uint8_t*>(packedBitmap), *working)) {
        return 0;
    }
    FileSink out(file.get());
    writeFile(out, *working);
    if (!out.flush() || ::fsync(file.get()) != 0 || !file.close()) {
        return 0;
    }
    return target.commit() ? 1 : 0;
}

} // namespace

} // namespace tavix::gif

extern "C" int WriteDib2Gif(const char* path, const void* packedBitmap) {
    if (!path || !*path || !packedBitmap) {
        return 0;
    }
    try {
        return tavix::gif::writeGif(path, packedBitmap);
    } catch (...) {
        return 0; // memory ran out
    }
}
