#include "tavix/completeness.h"

#include "tavix/byte_order.h"

#include <array>
#include <cstring>

namespace tavix {

namespace {

// Skips a run of GIF data sub-blocks up to and including the empty one that
// ends it. False when the bytes end first.
bool skipSubBlocks(const uint8_t* data, size_t size, size_t& at) {
    while (at < size) {
        const size_t length = data[at++];
        if (length == 0) {
            return true;
        }
        if (length > size - at) {
            return false;
        }
        at += length;
    }
    return false;
}

// The checksum PNG chunks carry over their type and data.
uint32_t pngCrc(const uint8_t* data, size_t size) {
    static const auto kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            table[n] = c;
        }
        return table;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c = kTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// Whole chunks up to and including the end chunk, the critical ones (upper-case
// first letter: header, palette, picture data, end) with the right checksum.
// The library's PNG loader leaks its row table when the data runs out under it
// or a critical chunk is damaged.
bool pngComplete(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    size_t at = sizeof kSignature;
    while (size - at >= 12) {
        const uint32_t length = be32(data + at);
        if (length > size - at - 12) {
            return false;
        }
        const uint8_t* type = data + at + 4;
        const bool critical = (type[0] & 0x20) == 0;
        if (critical && pngCrc(type, 4 + size_t{length}) != be32(type + 4 + length)) {
            return false;
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            return true;
        }
        at += 12 + size_t{length};
    }
    return false;
}

// The first image's compressed data must end with its terminating block; what
// follows it (further frames, the trailer) is not needed for the picture.
bool gifComplete(const uint8_t* data, size_t size) {
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) {
        return false;
    }
    size_t at = 13;
    if (data[10] & 0x80) {
        at += 3 * (size_t{2} << (data[10] & 7));
    }
    while (at < size) {
        const uint8_t block = data[at++];
        if (block == 0x21) { // extension: label, then sub-blocks
            if (at >= size) {
                return false;
            }
            ++at;
            if (!skipSubBlocks(data, size, at)) {
                return false;
            }
        } else if (block == 0x2C) { // image descriptor
            if (size - at < 9) {
                return false;
            }
            const uint8_t flags = data[at + 8];
            at += 9;
            if (flags & 0x80) {
                at += 3 * (size_t{2} << (flags & 7));
            }
            if (at >= size) {
                return false;
            }
            ++at; // the LZW code size
            return skipSubBlocks(data, size, at);
        } else {
            return false; // the trailer or a stray byte before any image
        }
    }
    return false;
}

// The header, the image identifier, the colour map and then either the raw
// pixels or run-length packets covering every pixel.
bool targaComplete(const uint8_t* data, size_t size) {
    if (size < 18) {
        return false;
    }
    const uint8_t idLength = data[0];
    const uint8_t mapType = data[1];
    const uint8_t imageType = data[2];
    const size_t mapEntries = le16(data + 5);
    const size_t mapEntryBits = data[7];
    const size_t width = le16(data + 12);
    const size_t height = le16(data + 14);
    const size_t pixelBytes = (size_t{data[16]} + 7) / 8;
    size_t at = 18 + size_t{idLength};
    if (mapType == 1) {
        at += mapEntries * ((mapEntryBits + 7) / 8);
    }
    if (at > size || width == 0 || height == 0 || pixelBytes == 0) {
        return false;
    }
    const size_t pixels = width * height;
    switch (imageType) {
    case 1:
    case 2:
    case 3: return pixels * pixelBytes <= size - at;
    case 9:
    case 10:
    case 11: {
        size_t covered = 0;
        while (covered < pixels) {
            if (at >= size) {
                return false;
            }
            const uint8_t packet = data[at++];
            const size_t count = size_t{packet & 0x7Fu} + 1;
            const size_t bytes = packet & 0x80 ? pixelBytes : count * pixelBytes;
            if (bytes > size - at) {
                return false;
            }
            at += bytes;
            covered += count;
        }
        return true;
    }
    default: return true; // a kind the loader judges for itself
    }
}

// The header and three length-prefixed sections, then the merged picture: raw
// channel planes, or a table of compressed row lengths and the rows.
bool photoshopComplete(const uint8_t* data, size_t size) {
    if (size < 26 || std::memcmp(data, "8BPS", 4) != 0) {
        return false;
    }
    const size_t channels = be16(data + 12);
    const size_t height = be32(data + 14);
    const size_t width = be32(data + 18);
    const size_t depth = be16(data + 22);
    size_t at = 26;
    for (int section = 0; section < 3; ++section) {
        if (size - at < 4) {
            return false;
        }
        const size_t length = be32(data + at);
        at += 4;
        if (length > size - at) {
            return false;
        }
        at += length;
    }
    if (size - at < 2 || width == 0 || height == 0 || channels == 0) {
        return false;
    }
    const uint16_t compression = be16(data + at);
    at += 2;
    const size_t rowBytes = (width * depth + 7) / 8;
    if (compression == 0) {
        return channels * height * rowBytes <= size - at;
    }
    if (compression == 1) {
        const size_t rows = channels * height;
        if (rows > (size - at) / 2) {
            return false;
        }
        size_t packed = 0;
        for (size_t r = 0; r < rows; ++r) {
            packed += be16(data + at + 2 * r);
        }
        return packed <= size - at - 2 * rows;
    }
    return true;
}

} // namespace

bool dataLooksComplete(ILenum type, const uint8_t* data, size_t size) {
    switch (type) {
    case IL_PNG: return pngComplete(data, size);
    case IL_GIF: return gifComplete(data, size);
    case IL_TGA: return targaComplete(data, size);
    case IL_PSD: return photoshopComplete(data, size);
    default: return true;
    }
}

} // namespace tavix
