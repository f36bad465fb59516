// The suite's in-memory image form: a 40-byte device-independent bitmap header,
// room for a 256-entry palette behind it, and a separate block of pixel rows that
// run bottom-up, B, G, R per pixel, each row padded with zero bytes to 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

#pragma pack(push, 1)

struct RgbQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

struct DibHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

// A header with the palette room that every caller reserves behind it (1064 bytes).
struct DibInfo {
    DibHeader header;
    RgbQuad colors[256];
};

#pragma pack(pop)

// One byte of a pixel block; blocks are handled through DibBits*.
typedef uint8_t DibBits;

} // extern "C"

static_assert(sizeof(RgbQuad) == 4);
static_assert(sizeof(DibHeader) == 40);
static_assert(offsetof(DibHeader, biBitCount) == 14);
static_assert(offsetof(DibHeader, biSizeImage) == 20);
static_assert(offsetof(DibHeader, biClrUsed) == 32);
static_assert(sizeof(DibInfo) == 1064);
static_assert(offsetof(DibInfo, colors) == 40);

constexpr uint32_t kBiRgb = 0;
constexpr size_t kDibHeaderSize = sizeof(DibHeader);
constexpr size_t kDibMaxColors = 256;

// Bytes of one row without padding.
constexpr size_t dibRowBytes(int64_t width, int bitCount) {
    return width <= 0 ? 0 : static_cast<size_t>((width * bitCount + 7) / 8);
}

// Bytes of one stored row: padded to a multiple of 4.
constexpr size_t dibStride(int64_t width, int bitCount) {
    return (dibRowBytes(width, bitCount) + 3) & ~size_t{3};
}

constexpr size_t dibStride24(int64_t width) { return dibStride(width, 24); }

// Bytes of the whole padded block of an image with a positive height.
constexpr size_t dibImageBytes(int64_t width, int64_t height, int bitCount) {
    return height <= 0 ? 0 : dibStride(width, bitCount) * static_cast<size_t>(height);
}

// How many palette entries follow a header: its colour count, or for a palette
// image (8 bits or fewer) that states none, the full 2^bits, as bitmaps have
// always been read.
constexpr uint32_t dibPaletteEntries(const DibHeader& h) {
    return h.biClrUsed == 0 && h.biBitCount >= 1 && h.biBitCount <= 8 ? 1u << h.biBitCount
                                                                      : h.biClrUsed;
}

// The palette entries that follow a header in the caller's memory.
inline RgbQuad* dibColors(DibHeader* h) { return reinterpret_cast<DibInfo*>(h)->colors; }
inline const RgbQuad* dibColors(const DibHeader* h) {
    return reinterpret_cast<const DibInfo*>(h)->colors;
}

// Makes `header` describe a 24-bit picture of width x height without a
// palette, keeping its other fields (planes, resolution). The image size is
// the rows' bytes without their padding, as the image files state it.
inline void dibMake24Bit(DibHeader& header, int32_t width, int32_t height) {
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 24;
    header.biCompression = kBiRgb;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    header.biSizeImage = static_cast<uint32_t>(static_cast<uint64_t>(width) * 3 *
                                               static_cast<uint64_t>(height));
}

static_assert(dibStride24(3) == 12);
static_assert(dibStride24(4) == 12);
static_assert(dibStride(5, 8) == 8);
static_assert(dibStride(9, 1) == 4);
static_assert(dibStride(33, 1) == 8);
static_assert(dibStride(3, 32) == 12);
