#include "tavix/input_guard.h"

#include "tavix/byte_order.h"
#include "tavix/limits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace tavix {

namespace {

// No picture above kMaxPixels is handed to a loader, nor one for which it
// would allocate more than kMaxDecodedBytes: each loader allocates the whole
// picture (and the conversion a second copy) before it reads a pixel.

// True when [offset, offset + length) lies inside the file.
bool inside(uint64_t offset, uint64_t length, size_t size) {
    return offset <= size && length <= size - offset;
}

// Quake 2 texture: a 100-byte header with the size of the picture and the
// offsets of it and its three mipmaps, each a byte a pixel.
// The loader frees the mipmaps it has already attached to the image when a read
// comes up short, and they are freed again with the image (a double free); an
// offset of 2^31 or more it takes for a seek backwards, reading outside the file.
bool walLooksSafe(const uint8_t* data, size_t size) {
    if (size < 100) {
        return false;
    }
    const uint64_t width = le32(data + 32);
    const uint64_t height = le32(data + 36);
    if (width == 0 || height == 0 || width * height > kMaxPixels) {
        return false;
    }
    for (int level = 0; level < 4; ++level) {
        const uint64_t w = width >> level;
        const uint64_t h = height >> level;
        if (w == 0 || h == 0 || !inside(le32(data + 40 + 4 * level), w * h, size)) {
            return false;
        }
    }
    return true;
}

// Homeworld texture: a 44-byte header, a byte a pixel, then a 1024-byte palette.
// The loader allocates the declared size (in 32 bits, which wraps) unchecked.
bool lifLooksSafe(const uint8_t* data, size_t size) {
    if (size < 44) {
        return false;
    }
    const uint64_t pixels = uint64_t{le32(data + 16)} * le32(data + 20);
    return pixels != 0 && pixels <= kMaxPixels && inside(44, pixels + 1024, size);
}

// Pixar picture: a 1024-byte header (height and width at 416, the kind of
// pixel at 424), then the raw pixels. The loader reads the header fields from
// wherever a failed seek leaves it, and reports success whatever it read.
bool pxrLooksSafe(const uint8_t* data, size_t size) {
    if (size < 1024) {
        return false;
    }
    const uint64_t height = le16(data + 416);
    const uint64_t width = le16(data + 418);
    uint64_t bytesPerPixel = 0;
    switch (data[424]) {
    case 0x08: bytesPerPixel = 1; break;
    case 0x0E: bytesPerPixel = 3; break;
    case 0x0F: bytesPerPixel = 4; break;
    default: return false; // the loader would refuse it as well
    }
    return width != 0 && height != 0 &&
           withinLimits(width * height, width * height * bytesPerPixel) &&
           inside(1024, width * height * bytesPerPixel, size);
}

// Dr. Halo picture: width and height, four more bytes, then run-length packets
// (a count byte: high bit set for a run of one value, clear for literal bytes;
// zero ends a row and is followed by two bytes the loader skips). The loader
// writes every packet whole, past the end of the picture if it must, and once
// the data is used up it keeps decoding the end-of-file marker.
bool cutLooksSafe(const uint8_t* data, size_t size) {
    if (size < 8) {
        return false;
    }
    const uint64_t pixels = uint64_t{le16(data)} * le16(data + 2);
    if (pixels == 0) {
        return false; // the loader would refuse it as well
    }
    if (!withinLimits(pixels, pixels)) {
        return false; // a byte a pixel
    }
    uint64_t covered = 0;
    size_t at = 8;
    while (covered < pixels) {
        if (at >= size) {
            return false;
        }
        const uint8_t count = data[at++];
        if (count == 0) {
            at += 2;
            continue;
        }
        const uint64_t length = count & 0x7Fu;
        const uint64_t bytes = count & 0x80 ? 1 : length;
        if (bytes > size - at || length > pixels - covered) {
            return false;
        }
        at += bytes;
        covered += length;
    }
    return true;
}

bool pngDecodedBytes(const uint8_t* header, bool transparency, uint64_t& pixels, uint64_t& bytes);

// Windows icon: a directory of entries, each pointing at a PNG stream or at a
// bitmap header, palette, colour bits and mask. The loader seeks to an offset
// outside the file without noticing (and reads the picture from wherever it
// was), and allocates what the bitmap header declares before reading it.
bool icoLooksSafe(const uint8_t* data, size_t size) {
    if (size < 6) {
        return false;
    }
    const size_t count = le16(data + 4);
    if (!inside(6, 16 * uint64_t{count}, size)) {
        return false;
    }
    // With no entry it can decode the loader reports success on an untouched image.
    bool decodable = false;
    // The loader decodes every entry, each into a picture of its own.
    uint64_t decodedPixels = 0;
    uint64_t decoded = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t offset = le32(data + 6 + 16 * i + 12);
        if (!inside(offset, 40, size)) {
            return false;
        }
        const uint8_t* image = data + offset;
        if (std::tolower(image[1]) == 'p' && std::tolower(image[2]) == 'n' &&
            std::tolower(image[3]) == 'g') {
            // Held to the limits with the transparency the entry may have.
            uint64_t pixels = 0, bytes = 0;
            if (!pngDecodedBytes(image + 16, true, pixels, bytes)) {
                return false;
            }
            decoded += bytes;
            decodedPixels += pixels;
            if (!withinLimits(decodedPixels, decoded)) {
                return false;
            }
            decodable = true;
            continue;
        }
        const int32_t width = static_cast<int32_t>(le32(image + 4));
        const int32_t height = static_cast<int32_t>(le32(image + 8));
        const uint64_t bitCount = le16(image + 14);
        const uint64_t coloursUsed = le32(image + 32);
        if (width <= 0 || height < 2) {
            return false;
        }
        const uint64_t w = static_cast<uint64_t>(width);
        const uint64_t rows = static_cast<uint64_t>(height) / 2;
        // Each decoded as four bytes a pixel.
        decodedPixels += w * rows;
        decoded += 4 * w * rows;
        if (!withinLimits(decodedPixels, decoded)) {
            return false;
        }
        uint64_t palette = 0;
        if (bitCount < 8) {
            palette = 4 * (coloursUsed != 0 ? coloursUsed
                           : bitCount == 1  ? 2
                           : bitCount == 4  ? 16
                                            : 0);
        } else if (bitCount == 8) {
            palette = 1024;
        }
        const uint64_t colourRow = ((w * bitCount + 7) / 8 + 3) / 4 * 4;
        const uint64_t maskRow = ((w + 7) / 8 + 3) / 4 * 4;
        if (!inside(offset + 40, palette + (colourRow + maskRow) * rows, size)) {
            return false;
        }
        decodable = decodable || bitCount == 1 || bitCount == 4 || bitCount == 8 ||
                    bitCount == 24 || bitCount == 32;
    }
    return decodable;
}

// JPEG: the markers up to the end of the picture. The loader's data source
// skips a marker segment by stepping through buffers it does not refill at the
// end of the data, so a skipped segment (application data, comment, line count)
// that runs past the end makes it loop forever or read stale bytes as markers.
// It also allocates the declared picture before decoding any of it; with
// Huffman coding every 8x8 block costs at least one bit, so the file bounds the
// picture (arithmetic coding has no such bound, only the overall cap). The
// picture is held with a byte a sample of each component, and a progressive
// picture, or one whose components come in scans of their own, also as the
// coefficients of every block (128 bytes each) while the scans arrive.
bool jpegLooksSafe(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        return true; // refused by the decoder itself
    }
    uint64_t pixels = 0;
    uint64_t samples = 0;
    uint64_t coefficients = 0;
    bool progressive = false;
    int scans = 0;
    size_t at = 2;
    while (at < size) {
        if (data[at] != 0xFF) {
            ++at; // entropy-coded data, or stray bytes the decoder passes over
            continue;
        }
        while (at < size && data[at] == 0xFF) {
            ++at;
        }
        if (at >= size) {
            break;
        }
        const uint8_t marker = data[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            continue; // a stuffed byte, or a marker without a length
        }
        if (marker == 0xD9) {
            break; // end of the picture; what follows is never read
        }
        if (marker == 0xDA) {
            ++scans;
        }
        if (size - at < 2) {
            break;
        }
        const size_t length = be16(data + at);
        const bool skipped = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
        if (skipped && length > size - at) {
            return false;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 7 && size - at >= 7) {
            const uint64_t height = be16(data + at + 3);
            const uint64_t width = be16(data + at + 5);
            if (width * height > kMaxPixels) {
                return false;
            }
            const bool arithmetic = marker >= 0xC9;
            const uint64_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
            // The component with the most samples has at least a quarter of
            // the picture's rows (vertical sampling factors run from 1 to 4).
            if (!arithmetic && blocks > 4 * 8 * uint64_t{size}) {
                return false;
            }
            // The components and their sampling factors.
            const size_t components = length >= 8 && size - at >= 8 ? data[at + 7] : 0;
            uint64_t maxH = 1, maxV = 1;
            for (size_t c = 0;
                 c < components && 8 + 3 * c + 3 <= length && 8 + 3 * c + 3 <= size - at; ++c) {
                maxH = std::max<uint64_t>(maxH, data[at + 9 + 3 * c] >> 4);
                maxV = std::max<uint64_t>(maxV, data[at + 9 + 3 * c] & 15);
            }
            pixels = std::max(pixels, width * height);
            samples = std::max(samples, width * height * std::max<size_t>(components, 1));
            uint64_t frameBlocks = 0;
            for (size_t c = 0;
                 c < components && 8 + 3 * c + 3 <= length && 8 + 3 * c + 3 <= size - at; ++c) {
                const uint64_t h = std::max<uint64_t>(data[at + 9 + 3 * c] >> 4, 1);
                const uint64_t v = std::max<uint64_t>(data[at + 9 + 3 * c] & 15, 1);
                const uint64_t columns = (width * h + maxH * 8 - 1) / (maxH * 8);
                const uint64_t rows = (height * v + maxV * 8 - 1) / (maxV * 8);
                frameBlocks += (columns + h) * (rows + v); // whole units of blocks
            }
            coefficients = std::max(coefficients, 128 * frameBlocks);
            progressive =
                progressive || marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        }
        at += std::max<size_t>(length, 2);
    }
    const uint64_t held = samples + (progressive || scans > 1 ? coefficients : 0);
    return withinLimits(pixels, held);
}

// PackBits: true when count channels of pixels bytes each decode from the
// bytes at `at`, no packet running past the end of its channel. The loader
// lets a literal packet overrun a channel by a byte (and the CMYK black plane
// by any amount), and decodes the end-of-file marker once the data is used up.
bool packBitsFits(const uint8_t* data, size_t size, size_t at, uint64_t count, uint64_t pixels) {
    for (uint64_t c = 0; c < count; ++c) {
        uint64_t decoded = 0;
        while (decoded < pixels) {
            if (at >= size) {
                return false;
            }
            const int8_t head = static_cast<int8_t>(data[at++]);
            if (head == -128) {
                continue;
            }
            const uint64_t length = head >= 0 ? uint64_t(head) + 1 : uint64_t(1 - head);
            const uint64_t bytes = head >= 0 ? length : 1;
            if (bytes > size - at || length > pixels - decoded) {
                return false;
            }
            at += bytes;
            decoded += length;
        }
    }
    return true;
}

// Photoshop: the header, the colour mode data, the image resources, the layer
// section and then the merged picture, raw or PackBits with a table of row
// lengths first.
bool psdLooksSafe(const uint8_t* data, size_t size) {
    if (size < 26 || std::memcmp(data, "8BPS", 4) != 0) {
        return false; // the loader would refuse it as well
    }
    const uint64_t channels = be16(data + 12);
    const uint64_t height = be32(data + 14);
    const uint64_t width = be32(data + 18);
    const uint16_t depth = be16(data + 22);
    const uint16_t mode = be16(data + 24);
    if (channels < 1 || channels > 24 || width == 0 || height == 0 ||
        (depth != 1 && depth != 8 && depth != 16)) {
        return false; // the loader would refuse it as well
    }
    // The planes the loader reads (and the rows in its run-length table). It
    // returns without freeing what it has allocated for the other layouts.
    uint64_t planes = 0;
    uint64_t tableRows = 0;
    switch (mode) {
    case 1: // greyscale: the first plane only
        if (depth == 1) {
            return false;
        }
        planes = 1;
        tableRows = channels * height;
        break;
    case 2: // indexed
        if (channels != 1 || depth != 8) {
            return false; // the loader refuses it too, but only after reading the colour data
        }
        planes = 1;
        tableRows = height;
        break;
    case 3: // RGB, further planes folded into the alpha
        if (channels < 3 || depth == 1) {
            return false;
        }
        planes = channels;
        tableRows = channels * height;
        break;
    case 4: // CMYK, with or without alpha
        if ((channels != 4 && channels != 5) || depth == 1) {
            return false;
        }
        planes = channels;
        tableRows = channels * height;
        break;
    default: return false; // the loader would refuse it as well
    }
    // The picture (at most four channels come out of the planes) and a plane
    // being read.
    const uint64_t sampleBytes = std::max<uint64_t>(1, depth / 8);
    if (!withinLimits(width * height,
                      width * height * sampleBytes * (std::min<uint64_t>(planes, 4) + 1))) {
        return false;
    }

    // Each section is skipped by a seek that leaves the position where it was
    // when the section runs past the end.
    size_t at = 26;
    uint64_t lengths[3] = {};
    size_t starts[3] = {};
    for (int section = 0; section < 3; ++section) {
        if (size - at < 4) {
            return false;
        }
        lengths[section] = be32(data + at);
        starts[section] = at + 4;
        if (!inside(at + 4, lengths[section], size)) {
            return false;
        }
        at += 4 + lengths[section];
    }
    // An indexed picture without a palette leaks the empty palette on conversion.
    if (mode == 2 && lengths[0] == 0) {
        return false;
    }

    // The loader walks the resource blocks (signature, id, padded name, length,
    // padded data) without checking that a block lies inside the section, and
    // stops at the first one without the usual signature.
    uint64_t left = lengths[1];
    size_t block = starts[1];
    while (left > 13) {
        if (std::memcmp(data + block, "8BIM", 4) != 0) {
            break;
        }
        const uint64_t nameLength = data[block + 6] | 1u;
        const uint64_t header = 4 + 2 + 1 + nameLength + 4;
        if (header > left) {
            return false;
        }
        const uint64_t length = be32(data + block + 7 + nameLength);
        const uint64_t padded = length + (length & 1);
        if (padded > left - header) {
            return false;
        }
        left -= header + padded;
        block += header + padded;
    }

    if (size - at < 2) {
        return false;
    }
    // The loader takes any non-zero low byte of this word for PackBits.
    const uint16_t compression = be16(data + at);
    at += 2;
    const uint64_t bytesPerSample = depth / 8;
    if (compression == 0) {
        return inside(at, planes * width * height * bytesPerSample, size);
    }
    // Run-length 16-bit pictures are refused, leaking the plane buffer.
    if (compression != 1 || depth == 16) {
        return false;
    }
    if (!inside(at, 2 * tableRows, size)) {
        return false;
    }
    return packBitsFits(data, size, at + 2 * tableRows, planes, width * height);
}

// Radiance picture: a signature line, header lines up to an empty one, a line
// "-Y height +X width", then a scanline per row: run-length planes after a
// 2, 2, width marker, or RGBE quads where 1, 1, 1, n repeats the previous pixel.
// The loader allocates twelve bytes a pixel for the declared size, decodes the
// end-of-file marker once the data is used up, and copies from before its
// scanline buffer when a row starts with a repeat.
bool hdrLooksSafe(const uint8_t* data, size_t size) {
    if (size < 11) {
        return false; // the loader would refuse it as well
    }
    size_t at = 11; // after the signature's ten bytes and one more
    while (at < size && !(data[at] == '\n' && data[at - 1] == '\n')) {
        ++at;
    }
    const size_t lineStart = at + 1;
    size_t lineEnd = lineStart;
    while (lineEnd < size && data[lineEnd] != '\n' && lineEnd - lineStart < 80) {
        ++lineEnd;
    }
    if (lineEnd >= size || data[lineEnd] != '\n') {
        return false; // the loader would refuse it as well
    }
    // Read the size line as the loader does.
    char line[81];
    std::memcpy(line, data + lineStart, lineEnd - lineStart);
    line[lineEnd - lineStart] = '\0';
    char y[3], x[3];
    int rows = 0, columns = 0;
    if (std::sscanf(line, "%2s %d %2s %d", y, &rows, x, &columns) != 4 || rows <= 0 ||
        columns <= 0) {
        return false;
    }
    const uint64_t width = static_cast<uint64_t>(columns);
    const uint64_t height = static_cast<uint64_t>(rows);
    at = lineEnd + 1;
    if (!withinLimits(width * height, width * height * 12) || height > (size - at) / 4) {
        return false;
    }
    for (uint64_t row = 0; row < height; ++row) {
        if (size - at < 4) {
            return false;
        }
        const uint8_t* quad = data + at;
        at += 4;
        if (quad[0] == 2 && quad[1] == 2) {
            const uint64_t length = std::min<uint64_t>(uint64_t{quad[2]} << 8 | quad[3], width);
            for (int plane = 0; plane < 4; ++plane) {
                for (uint64_t done = 0; done < length;) {
                    if (at >= size) {
                        return false;
                    }
                    const uint64_t count = data[at++];
                    if (count > 128) {
                        if (at >= size) {
                            return false;
                        }
                        ++at;
                        done += std::min(count & 127, length - done);
                    } else {
                        const uint64_t literal = std::min(count, length - done);
                        if (literal > size - at) {
                            return false;
                        }
                        at += literal;
                        done += literal;
                    }
                }
            }
            continue;
        }
        unsigned shift = 0;
        for (uint64_t done = 0; done < width;) {
            if (done != 0) {
                if (size - at < 4) {
                    return false;
                }
                quad = data + at;
                at += 4;
            }
            if (quad[0] == 1 && quad[1] == 1 && quad[2] == 1) {
                if (done == 0) {
                    return false;
                }
                const uint64_t repeat = shift < 32 ? uint64_t{quad[3]} << shift : width;
                done += std::min(repeat, width - done);
                shift += 8;
            } else {
                ++done;
                shift = 0;
            }
        }
    }
    return true;
}

// Mac OS icon: "icns", the length, then entries of a type and a length (both
// counting the eight bytes of the entry header). The loader steps back over an
// entry shorter than its header (looping for ever), reads entries past the end,
// and decodes a run-length colour entry without checking the runs against it.
bool icnsLooksSafe(const uint8_t* data, size_t size) {
    if (size < 8 || std::memcmp(data, "icns", 4) != 0) {
        return false; // the loader would refuse it as well
    }
    const int64_t total = static_cast<int32_t>(be32(data + 4));
    size_t at = 8;
    while (static_cast<int64_t>(at) < total && at < size) {
        if (size - at < 8) {
            return false;
        }
        const uint8_t* type = data + at;
        const uint64_t length = be32(data + at + 4);
        if (length < 8 || length > size - at) {
            return false;
        }
        static const struct {
            char type[5];
            uint64_t width;
        } kColourEntries[] = {{"it32", 128}, {"ih32", 48}, {"il32", 32}, {"is32", 16}};
        for (const auto& entry : kColourEntries) {
            const uint64_t bytes = length - 8;
            const uint64_t pixels = entry.width * entry.width;
            if (std::memcmp(type, entry.type, 4) != 0 || bytes == pixels * 4) {
                continue;
            }
            // Three run-length planes (after four zero bytes in the largest size).
            const uint8_t* packed = data + at + 8;
            uint64_t used = entry.width == 128 ? 4 : 0;
            for (int plane = 0; plane < 3; ++plane) {
                for (uint64_t done = 0; done < pixels;) {
                    if (used >= bytes) {
                        return false;
                    }
                    const uint64_t count = packed[used++];
                    const uint64_t run = count >= 128 ? count - 125 : count + 1;
                    const uint64_t read = count >= 128 ? 1 : std::min(run, pixels - done);
                    if (read > bytes - used) {
                        return false;
                    }
                    used += count >= 128 ? 1 : run;
                    done += run;
                }
            }
        }
        at += length;
    }
    return true;
}

// PC Paintbrush: a 128-byte header (the picture spans Xmin..Xmax by
// Ymin..Ymax; bits a pixel at 3, planes at 65, bytes a plane row at 66), then
// the rows, run-length coded (a byte of 0xC0 | n repeats the next n <= 63
// times) or raw. The loader allocates the span before reading a row, taking a
// maximum below the minimum for some four thousand million.
bool pcxLooksSafe(const uint8_t* data, size_t size) {
    if (size < 128) {
        return false;
    }
    const int64_t width = int64_t{le16(data + 8)} - le16(data + 4) + 1;
    const int64_t height = int64_t{le16(data + 10)} - le16(data + 6) + 1;
    const uint64_t bitsPerPixel = data[3];
    const uint64_t planes = data[65];
    const uint64_t rowBytes = le16(data + 66);
    if (width <= 0 || height <= 0 || bitsPerPixel == 0 || planes == 0) {
        return false;
    }
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    // Held as the planes' bytes a pixel (a byte a pixel for planes of bits).
    const uint64_t held = w * h * std::max<uint64_t>(1, planes * ((bitsPerPixel + 7) / 8));
    if (!withinLimits(w * h, held) || rowBytes * 8 < w * bitsPerPixel) {
        return false;
    }
    const uint64_t decoded = h * planes * rowBytes;
    const uint64_t available = size - 128;
    return data[2] == 1 ? decoded <= 32 * available : decoded <= available;
}

// A multi-page PCX file: the first page, as the reader picks it.
bool dcxLooksSafe(const uint8_t* data, size_t size) {
    if (size < 12 || le32(data) != 0x3ADE68B1) {
        return true; // refused by the reader itself
    }
    const uint32_t first = le32(data + 4);
    const uint32_t second = le32(data + 8);
    if (first < 8 || first >= size) {
        return true; // refused by the reader itself
    }
    const size_t end = second > first && second <= size ? second : size;
    return pcxLooksSafe(data + first, end - first);
}

// Run-length bitmap rows (8 or 4 bits a pixel): pairs of a count and a value
// (that many pixels of it; for 4 bits two alternating pixels), or a zero and
// a code: 0 ends the row, 1 the picture, 2 moves on by the next two bytes, and
// 3 or more is that many pixels stored as they are, padded to an even number
// of bytes. The loader leaves every pixel no pair sets as its buffer was
// (whatever the allocator had there), so the runs must cover every row
// whole; which also bounds the picture by the file. Runs may go on over the
// row's padding to four bytes, as some writers encode it.
bool bmpRunsCoverPicture(const uint8_t* data, size_t size, uint64_t at, uint64_t width,
                         uint64_t height, uint64_t bitCount) {
    const uint64_t padded = (width * bitCount + 31) / 32 * 32 / bitCount;
    uint64_t x = 0;
    uint64_t y = 0;
    while (y < height) {
        if (at > size || size - at < 2) {
            return false;
        }
        const uint64_t count = data[at];
        const uint64_t code = data[at + 1];
        at += 2;
        if (count != 0) {
            if (count > padded - x) {
                return false;
            }
            x += count;
            continue;
        }
        if (code == 0 || code == 1) {
            // The end of a row (or of the picture) only where the row is full.
            if (x < width) {
                return false;
            }
            x = 0;
            ++y;
            if (code == 1 && y != height) {
                return false;
            }
            continue;
        }
        if (code == 2 || code > padded - x) {
            return false; // a move leaves pixels unset
        }
        const uint64_t bytes = bitCount == 8 ? code : (code + 1) / 2;
        at += bytes + (bytes & 1);
        x += code;
    }
    return true;
}

// Windows bitmap: the file header, an info header (12 bytes in the OS/2 form,
// 40 or more otherwise), a palette, then the rows, each padded to four bytes.
// The loader allocates the declared picture and palette before reading them.
bool bmpLooksSafe(const uint8_t* data, size_t size) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') {
        return false; // the loader would refuse it as well
    }
    const uint64_t headerSize = le32(data + 14);
    int64_t width = 0, height = 0;
    uint64_t bitCount = 0, compression = 0, colours = 0;
    if (headerSize == 12) {
        width = le16(data + 18);
        height = le16(data + 20);
        bitCount = le16(data + 24);
    } else if (headerSize >= 40 && size >= 54) {
        width = static_cast<int32_t>(le32(data + 18));
        height = static_cast<int32_t>(le32(data + 22));
        bitCount = le16(data + 28);
        compression = le32(data + 30);
        colours = le32(data + 46);
    } else {
        return false; // the loader would refuse it as well
    }
    if (width <= 0 || height == 0) {
        return false;
    }
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height < 0 ? -height : height);
    // Held as a byte a pixel for a palette, four for 32 bits, and 16-bit
    // pixels widened to 24 bits beside them.
    const uint64_t pixelBytes = bitCount <= 8 ? 1 : bitCount == 16 ? 5 : bitCount == 24 ? 3 : 4;
    if (!withinLimits(w * h, w * h * pixelBytes)) {
        return false;
    }
    // The loader allocates and reads as many palette entries as the header
    // counts, and seeks to the rows' offset (one of 2^31 or more it takes for a
    // seek backwards, reading outside the file; the bit masks lie 12 bytes
    // before it).
    const uint64_t rowsOffset = le32(data + 10);
    if (!inside(14 + headerSize, 4 * colours, size) || rowsOffset > size ||
        (compression == 3 && rowsOffset < 12)) {
        return false;
    }
    if ((compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4)) {
        return bmpRunsCoverPicture(data, size, rowsOffset, w, h, bitCount);
    }
    if (compression != 0 && compression != 3) {
        return true; // a kind the loader refuses
    }
    const uint64_t rowBytes = (w * bitCount + 31) / 32 * 4;
    return inside(14 + headerSize, rowBytes * h, size);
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

// What the PNG loaders allocate for a picture with this header (the 13 bytes
// of width, height, bit depth, colour type, compression, filter and
// interlace): the picture with low bit depths widened to a byte a sample,
// 16-bit samples kept, a palette picture a byte a pixel and the transparency
// of a grey or RGB picture made an alpha channel, and a table of row pointers.
// False for a header no loader takes.
bool pngDecodedBytes(const uint8_t* header, bool transparency, uint64_t& pixels, uint64_t& bytes) {
    const uint64_t width = be32(header);
    const uint64_t height = be32(header + 4);
    const uint8_t depth = header[8];
    uint64_t channels = 0;
    switch (header[9]) {
    case 0: channels = transparency ? 2 : 1; break; // grey
    case 2: channels = transparency ? 4 : 3; break; // RGB
    case 3: channels = 1; break;                    // palette
    case 4: channels = 2; break;                    // grey and alpha
    case 6: channels = 4; break;                    // RGBA
    default: return false;
    }
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)) {
        return false;
    }
    pixels = width * height;
    bytes = pixels * channels * (depth == 16 ? 2 : 1) + height * sizeof(void*);
    return true;
}

// PNG: the header chunk first, whole chunks up to and including the end
// chunk, the critical ones (upper-case first letter: header, palette, picture
// data, end) with the right checksum. The loader computes its picture's size
// in 32 bits (a size that wraps makes it write past a small buffer) and
// allocates it before reading any pixel; it leaks its row table when the data
// runs out under it or a critical chunk is damaged.
bool pngLooksSafe(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    size_t at = sizeof kSignature;
    const uint8_t* header = nullptr;
    bool transparency = false;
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
        if (!header) {
            // The loader reads the header chunk before any other.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
                return false;
            }
            header = type + 4;
        }
        transparency = transparency || std::memcmp(type, "tRNS", 4) == 0;
        if (std::memcmp(type, "IEND", 4) == 0) {
            uint64_t pixels = 0, bytes = 0;
            return pngDecodedBytes(header, transparency, pixels, bytes) &&
                   withinLimits(pixels, bytes);
        }
        at += 12 + size_t{length};
    }
    return false;
}

// A GIF frame's LZW data as the loader's decoder takes it: codes read from one
// sub-block after another until the end code or until the frame is full, then
// the loader goes on from the end of the sub-block it stopped in. From `at`
// (the code size byte) to just past the terminator of the frame's sub-blocks;
// moreCodes tells whether the sub-blocks hold the end code or a code past the
// full frame (where they do not, the decoder reads past the terminator). False when the data ends
// early: when the file ends, when the sub-blocks end before the code stream
// (the decoder then reads on past their terminator, taking the blocks after
// them for its data, and leaves the rest of the frame as the allocator left
// it), or when the code stream ends before the frame is full; for a code the
// decoder has no entry for; and where the decoder fails.
bool gifFrameDataWhole(const uint8_t* data, size_t size, size_t& at, uint64_t pixels,
                       bool& moreCodes) {
    moreCodes = false;
    if (at >= size || pixels == 0) {
        return false;
    }
    const unsigned codeSize = data[at++];
    if (codeSize < 2 || codeSize > 9) {
        return false; // the decoder refuses it too
    }
    size_t blockLeft = 0;
    uint32_t bits = 0;
    unsigned bitCount = 0;
    unsigned width = codeSize + 1;
    auto nextCode = [&](uint32_t& code) {
        while (bitCount < width) {
            if (blockLeft == 0) {
                if (at >= size || data[at] == 0 || data[at] >= size - at) {
                    return false;
                }
                blockLeft = data[at++];
            }
            bits |= uint32_t{data[at++]} << bitCount;
            bitCount += 8;
            --blockLeft;
        }
        code = bits & ((1u << width) - 1);
        bits >>= width;
        bitCount -= width;
        return true;
    };
    const uint32_t clear = 1u << codeSize;
    const uint32_t end = clear + 1;
    const uint32_t first = clear + 2;
    uint32_t slot = first;
    uint32_t top = 1u << width;
    // The length of the string each code stands for.
    std::vector<uint32_t> length(4096, 1);
    uint32_t previous = 0;
    bool afterClear = false;
    uint64_t decoded = 0;
    while (decoded < pixels) {
        uint32_t code = 0;
        if (!nextCode(code)) {
            return false;
        }
        if (code == end) {
            moreCodes = true;
            break;
        }
        if (code == clear) {
            width = codeSize + 1;
            slot = first;
            top = 1u << width;
            afterClear = true;
            continue;
        }
        if (afterClear) {
            // The decoder fails when the first code after a clear code ends
            // the frame.
            code = code >= slot ? 0 : code;
            if (++decoded >= pixels) {
                return false;
            }
            previous = code;
            afterClear = false;
            continue;
        }
        if (code > slot) {
            return false;
        }
        decoded += code == slot ? length[previous] + 1 : length[code];
        if (slot < top) {
            length[slot++] = length[previous] + 1;
        }
        previous = code;
        if (slot >= top && width < 12) {
            top <<= 1;
            ++width;
        }
    }
    if (decoded < pixels) {
        return false;
    }
    // A frame full before the end code: the decoder goes on to read one more
    // code; where the sub-blocks hold none, past their terminator.
    if (!moreCodes) {
        uint32_t extra = 0;
        moreCodes = nextCode(extra);
    }
    // The loader goes on from the end of the sub-block the decoder stopped
    // in, and takes the next byte for what follows the frame: only the
    // terminator may come there.
    at += blockLeft;
    if (at >= size || data[at] != 0) {
        return false;
    }
    ++at;
    return true;
}

} // namespace

// GIF: the logical screen, then frames (an image descriptor with its place on
// the screen, a colour table, LZW data in sub-blocks) among extensions, then
// the trailer. The loader decodes every frame into a picture of the screen's
// size at the frame's offset into it, without checking that the frame lies
// inside (writing past the screen), and keeps them all; a later frame's
// picture holds the earlier ones' pixels, which its own colour table may be
// too short for. A frame whose data ends early makes it read its data from
// the blocks that follow, or leaves part of the frame undecoded, which the
// de-interlacing of an interlaced frame then reads past; a file that ends in
// a frame or an extension makes it fail, and the global colour table is never
// freed. Only the first frame is read, so the loader is given the file up to
// the end of that frame's data; 0 when the first frame is not whole, and for
// the damage past it that was always refused (a frame off the screen, a code
// size the decoder rejects, a file that ends in an extension).
size_t gifLoadableLength(const uint8_t* data, size_t size) {
    if (size < 13) {
        return 0; // the loader would refuse it as well
    }
    const uint64_t width = le16(data + 6);
    const uint64_t height = le16(data + 8);
    // The screen's picture, and the frame's while it is decoded.
    if (!withinLimits(width * height, 2 * width * height)) {
        return 0;
    }
    size_t at = 13;
    if (data[10] & 0x80) {
        at += 3 * (size_t{2} << (data[10] & 7));
    }
    size_t firstEnd = 0;
    while (at < size) {
        const uint8_t block = data[at++];
        if (block == 0x21) {
            // An extension: a label, then sub-blocks up to the empty one; the
            // loader reads a graphic control extension as six bytes (a size
            // of four, four bytes and the terminator), whatever they say.
            bool ended = false;
            if (at < size && data[at] == 0xF9) {
                at += 7;
                ended = at <= size;
            } else {
                ++at;
                while (at < size) {
                    const size_t length = data[at++];
                    if (length == 0) {
                        ended = true;
                        break;
                    }
                    at += length;
                }
            }
            // A file that ends in an extension or right after one is taken
            // for one cut short.
            if (!ended || at >= size) {
                return 0;
            }
        } else if (block == 0x2C) {
            if (size - at < 9) {
                break;
            }
            const uint64_t left = le16(data + at);
            const uint64_t top = le16(data + at + 2);
            const uint64_t frameWidth = le16(data + at + 4);
            const uint64_t frameHeight = le16(data + at + 6);
            if (left + frameWidth > width || top + frameHeight > height) {
                return 0;
            }
            const uint8_t flags = data[at + 8];
            at += 9;
            if (flags & 0x80) {
                at += 3 * (size_t{2} << (flags & 7));
            }
            if (at >= size) {
                break;
            }
            if (data[at] < 2 || data[at] > 9) {
                return 0;
            }
            bool moreCodes = false;
            if (!gifFrameDataWhole(data, size, at, frameWidth * frameHeight, moreCodes)) {
                break;
            }
            if (firstEnd == 0) {
                // Where the decoder reads past the sub-blocks for the code
                // after the frame the loader must find the trailer next.
                if (moreCodes) {
                    firstEnd = at;
                } else if (at < size && data[at] == 0x3B) {
                    firstEnd = at + 1;
                } else {
                    return 0;
                }
            }
        } else {
            break; // the trailer, or bytes the loader stops at
        }
    }
    return firstEnd;
}

namespace {

// The header, the image identifier, the colour map and then either the raw
// pixels or run-length packets covering every pixel. The loader decodes a file
// cut short as if it were whole, with garbage in the missing part.
bool tgaPixelsComplete(const uint8_t* data, size_t size) {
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

// Targa: a colour-mapped picture with an empty colour map gets an empty palette
// that the image library never frees; the loader reads the map's length as a
// signed number, so 32768 entries or more make it allocate some 4 GB.
bool tgaLooksSafe(const uint8_t* data, size_t size) {
    if (size < 18) {
        return false; // not even the header
    }
    const uint8_t imageType = data[2];
    const uint16_t mapLength = le16(data + 5);
    if ((imageType == 1 || imageType == 9) && (mapLength == 0 || mapLength >= 0x8000)) {
        return false;
    }
    // Held in the file's bytes a pixel, 16-bit pixels widened to 24 bits
    // beside them.
    const uint64_t pixels = uint64_t{le16(data + 12)} * le16(data + 14);
    const uint64_t pixelBytes = (uint64_t{data[16]} + 7) / 8;
    if (!withinLimits(pixels, pixels * (pixelBytes == 2 ? 5 : std::max<uint64_t>(pixelBytes, 1)))) {
        return false;
    }
    return tgaPixelsComplete(data, size);
}

// TIFF: a header with the byte order and the offset of the first directory,
// then a chain of directories (a count, entries of tag, type, count and an
// inline value or the offset of the value, the offset of the next directory).
// The image library's reader hands every offset to a seek that takes it as a
// signed 32-bit number: one of 2^31 or more moves before the start of the data
// and the next read copies from there. Every directory, every value stored
// away from its entry and every strip or tile must start inside the file; the
// chain is followed until it ends or comes back to a directory already seen
// (where the reader stops as well).
bool tiffLooksSafe(const uint8_t* data, size_t size) {
    if (size < 8) {
        return false;
    }
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M')) {
        return false; // the loader would refuse it as well
    }
    auto u16 = [&](uint64_t at) -> uint64_t { return little ? le16(data + at) : be16(data + at); };
    auto u32 = [&](uint64_t at) -> uint64_t { return little ? le32(data + at) : be32(data + at); };
    auto u64 = [&](uint64_t at) -> uint64_t {
        return little ? u32(at) | u32(at + 4) << 32 : u32(at) << 32 | u32(at + 4);
    };
    const uint64_t version = u16(2);
    const bool big = version == 43;
    if (version != 42 && !big) {
        return false; // the loader would refuse it as well
    }
    if (big && (size < 16 || u16(4) != 8)) {
        return false;
    }
    // Field sizes of the two layouts: classic TIFF and the 64-bit variant.
    const uint64_t countBytes = big ? 8 : 2;
    const uint64_t entryBytes = big ? 20 : 12;
    const uint64_t offsetBytes = big ? 8 : 4;
    auto offsetAt = [&](uint64_t at) { return big ? u64(at) : u32(at); };

    constexpr size_t kMaxDirectories = 4096;
    std::vector<uint64_t> seen;
    uint64_t held = 0;
    uint64_t directory = offsetAt(big ? 8 : 4);
    while (directory != 0) {
        if (std::find(seen.begin(), seen.end(), directory) != seen.end()) {
            break;
        }
        if (seen.size() == kMaxDirectories) {
            return false;
        }
        seen.push_back(directory);
        if (!inside(directory, countBytes, size)) {
            return false;
        }
        const uint64_t entries = big ? u64(directory) : u16(directory);
        const uint64_t first = directory + countBytes;
        if (entries > size || !inside(first, entries * entryBytes + offsetBytes, size)) {
            return false;
        }
        uint64_t width = 0;
        uint64_t height = 0;
        uint64_t samplesPerPixel = 1;
        uint64_t bitsPerSample = 1;
        for (uint64_t i = 0; i < entries; ++i) {
            const uint64_t entry = first + i * entryBytes;
            const uint64_t tag = u16(entry);
            const uint64_t type = u16(entry + 2);
            const uint64_t count = big ? u64(entry + 4) : u32(entry + 4);
            const uint64_t field = entry + 4 + offsetBytes;
            // Bytes a value of each type (1 to 13 classic, 16 to 18 the 64-bit
            // ones); 0 for a type the reader skips.
            static const uint8_t kTypeBytes[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4,
                                                   8, 4, 8, 4, 0, 0, 8, 8, 8};
            const uint64_t typeBytes = type < 19 ? kTypeBytes[type] : 0;
            if (typeBytes == 0) {
                continue;
            }
            if (count > size) {
                return false; // more values than the file has bytes
            }
            const uint64_t bytes = count * typeBytes;
            uint64_t values = field;
            if (bytes > offsetBytes) {
                values = offsetAt(field);
                if (!inside(values, bytes, size)) {
                    return false;
                }
            }
            auto value = [&](uint64_t k) {
                switch (typeBytes) {
                case 1: return uint64_t{data[values + k]};
                case 2: return u16(values + 2 * k);
                case 4: return u32(values + 4 * k);
                default: return u64(values + 8 * k);
                }
            };
            if (count == 0) {
                continue;
            }
            // A tag told twice counts at its larger value, whichever the
            // reader takes.
            if (tag == 256) {
                width = std::max(width, value(0));
            } else if (tag == 257) {
                height = std::max(height, value(0));
            } else if (tag == 258) {
                bitsPerSample = std::max(bitsPerSample, value(0));
            } else if (tag == 277) {
                samplesPerPixel = std::max(samplesPerPixel, value(0));
            } else if (tag == 273 || tag == 324 || tag == 513 || (tag >= 519 && tag <= 521)) {
                // Offsets the reader seeks to: strips, tiles, and the
                // old-style JPEG stream and its quantisation and Huffman
                // tables; one past the file reads before the buffer.
                for (uint64_t k = 0; k < count; ++k) {
                    if (value(k) > size) {
                        return false;
                    }
                }
            }
        }
        // Each picture read as four bytes a pixel, or as its samples where
        // they take more: the reader holds a picture of them (a file may
        // state thousands of samples a pixel).
        if (width != 0 && height > kMaxPixels / width) {
            return false;
        }
        const uint64_t sampleBytes = (std::min<uint64_t>(samplesPerPixel, 0xFFFF) *
                                          std::min<uint64_t>(bitsPerSample, 0xFFFF) +
                                      7) /
                                     8;
        held += std::max<uint64_t>(4, sampleBytes) * width * height;
        if (!withinLimits(width * height, held)) {
            return false;
        }
        directory = offsetAt(first + entries * entryBytes);
    }
    return !seen.empty();
}

// SGI picture: a 512-byte header (storage at 2: 0 raw, 1 run-length; bytes a
// sample at 3; width, height and planes at 6, 8 and 10), then the planes one
// after another, or for run-length files a table of row offsets and one of row
// lengths (one entry per row and plane) and the coded rows. The loader
// allocates the declared picture before it reads a byte of it (two planes
// count as one), takes row offsets as signed numbers, writes a run as long as
// it says past the end of the row, and with two bytes a sample assembles the
// planes from entries past its table of them.
// PIX picture: width, height, two offsets and the bits a pixel (24), each a
// big-endian 16-bit number, then runs of a count byte and a B, G, R pixel.
// The loader writes every run whole, past the picture's end if the counts
// say so: the runs must add up to the picture, within the file.
bool pixLooksSafe(const uint8_t* data, size_t size) {
    if (size < 10) {
        return false;
    }
    const uint64_t pixels = uint64_t{be16(data)} * be16(data + 2);
    if (pixels == 0 || be16(data + 8) != 24) {
        return false; // the loader refuses it as well
    }
    if (!withinLimits(pixels, 3 * pixels)) {
        return false;
    }
    uint64_t filled = 0;
    for (size_t at = 10; filled < pixels; at += 4) {
        if (size - at < 4 || data[at] > pixels - filled) {
            return false;
        }
        filled += data[at];
    }
    return true;
}

bool sgiLooksSafe(const uint8_t* data, size_t size) {
    if (size < 512 || be16(data) != 474) {
        return false; // the loader would refuse it as well
    }
    const uint8_t storage = data[2];
    const uint64_t bpc = data[3];
    const uint64_t width = be16(data + 6);
    const uint64_t height = be16(data + 8);
    const uint64_t zsize = be16(data + 10);
    const uint64_t planes = zsize == 2 ? 1 : zsize;
    if (storage > 1 || (bpc != 1 && bpc != 2) || be16(data + 4) == 0 || width == 0 || height == 0 ||
        (planes != 1 && planes != 3 && planes != 4)) {
        return false; // refused by the loader too, but only after allocating the picture
    }
    // The picture in its planes and sample size, and for run-length files
    // the tables of row offsets and lengths.
    if (!withinLimits(width * height, width * height * planes * bpc + 8 * height * planes)) {
        return false;
    }
    const uint64_t rowBytes = width * bpc;
    if (storage == 0) {
        return inside(512, rowBytes * height * planes, size);
    }
    if (bpc == 2 && planes > 1) {
        return false;
    }
    const uint64_t rows = height * planes;
    if (!inside(512, 8 * rows, size)) {
        return false;
    }
    // Rows may share their coded bytes; each distinct one is walked once.
    std::vector<std::pair<uint64_t, uint64_t>> coded(rows);
    for (uint64_t i = 0; i < rows; ++i) {
        coded[i] = {be32(data + 512 + 4 * i), be32(data + 512 + 4 * (rows + i))};
    }
    std::sort(coded.begin(), coded.end());
    coded.erase(std::unique(coded.begin(), coded.end()), coded.end());
    for (const auto& [offset, length] : coded) {
        // A packet: a count in the first byte of a sample, its top bit set for
        // that many literal samples, clear for one sample repeated; zero ends
        // the row.
        uint64_t at = offset;
        uint64_t read = 0;
        uint64_t done = 0;
        while (read < length && done < rowBytes) {
            if (at > size || bpc > size - at) {
                return false;
            }
            const uint8_t head = data[at];
            at += bpc;
            const uint64_t count = head & 0x7Fu;
            if (count == 0) {
                break;
            }
            const uint64_t bytes = count * bpc;
            if (bytes > rowBytes - done) {
                return false;
            }
            const uint64_t stored = head & 0x80 ? bytes : bpc;
            if (stored > size - at) {
                return false;
            }
            at += stored;
            read += stored + bpc;
            done += bytes;
        }
    }
    return true;
}

// DirectDraw surface: "DDS ", a 124-byte header (flags at 8, height, width,
// the data size of the first level, depth, mipmap count at 12 to 28; the pixel
// format's flags, code and bit count at 80, 84 and 88; the caps at 108 and
// 112), then each level's data, for a cube map face after face, each face
// with its mipmaps. For every level the loader reads a buffer of the size it
// works out from the header (the stated size, or one computed in 32 bits by
// rules of its own) and decodes the whole level from it without comparing the
// two, so a small stated size makes it read far past the buffer.
bool ddsLooksSafe(const uint8_t* data, size_t size) {
    if (size < 128 || std::memcmp(data, "DDS ", 4) != 0) {
        return false; // the loader would refuse it as well
    }
    constexpr uint32_t kLinearSize = 0x80000, kPitch = 0x8, kMipmapCount = 0x20000;
    constexpr uint32_t kFourCc = 0x4, kComplex = 0x8, kCubemap = 0x200, kVolume = 0x200000;
    const uint32_t headerSize = le32(data + 4);
    uint32_t flags = le32(data + 8);
    const uint32_t height = le32(data + 12);
    const uint32_t width = le32(data + 16);
    uint32_t linearSize = le32(data + 20);
    uint32_t depth = std::max<uint32_t>(le32(data + 24), 1);
    const uint32_t mipmaps = le32(data + 28);
    const uint32_t formatFlags = le32(data + 80);
    const uint32_t bitCount = le32(data + 88);
    const uint32_t caps1 = le32(data + 108);
    const uint32_t caps2 = le32(data + 112);
    if ((headerSize != 124 && headerSize != le32(data)) || le32(data + 76) != 32 || width == 0 ||
        height == 0) {
        return false; // the loader would refuse it as well
    }
    // In two steps, so that the product of three 32-bit sizes cannot wrap.
    const uint64_t area = uint64_t{width} * height;
    if (area > kMaxPixels || area * depth > kMaxPixels) {
        return false;
    }

    // The layout: 4x4 blocks of blockBytes, or pixels of pixelBytes.
    uint32_t blockBytes = 0;
    uint32_t pixelBytes = 0;
    uint32_t mipBytes = 0;  // the loader's bytes a pixel for block mipmaps...
    uint32_t mipFactor = 1; // ... and its compression factor
    if (formatFlags & kFourCc) {
        static const struct {
            char code[5];
            uint8_t blockBytes, pixelBytes, mipBytes, mipFactor;
        } kFormats[] = {
            {"DXT1", 8, 0, 4, 8},
            {"DXT2", 16, 0, 4, 4},
            {"DXT3", 16, 0, 4, 4},
            {"DXT4", 16, 0, 4, 4},
            {"DXT5", 16, 0, 4, 4},
            {"ATI2", 16, 0, 3, 3},
            {"RXGB", 16, 0, 3, 3},
            // 16-bit ABGR; half-float R, GR, ABGR; float R, GR, ABGR.
            {{36}, 0, 8, 0, 1},
            {{111}, 0, 2, 0, 1},
            {{112}, 0, 4, 0, 1},
            {{113}, 0, 8, 0, 1},
            {{114}, 0, 4, 0, 1},
            {{115}, 0, 8, 0, 1},
            {{116}, 0, 16, 0, 1},
        };
        const auto* format =
            std::find_if(std::begin(kFormats), std::end(kFormats),
                         [&](const auto& f) { return std::memcmp(f.code, data + 84, 4) == 0; });
        if (format == std::end(kFormats)) {
            return false; // the loader would refuse it as well
        }
        blockBytes = format->blockBytes;
        pixelBytes = format->pixelBytes;
        mipBytes = format->mipBytes;
        mipFactor = format->mipFactor;
    } else {
        pixelBytes = bitCount / 8;
        if (pixelBytes == 0) {
            return false; // nothing to step through the data by
        }
    }
    const bool blocks = blockBytes != 0;
    // The bytes a pixel of what the loader decodes each level into: four for
    // blocks and for at most 32-bit pixels, floats for half floats.
    const bool halfFloat = (formatFlags & kFourCc) && data[84] >= 111 && data[84] <= 113 &&
                           data[85] == 0 && data[86] == 0 && data[87] == 0;
    const uint64_t decodedBytes = blocks      ? 4
                                  : halfFloat ? 2 * pixelBytes
                                              : std::max(pixelBytes, 4u);

    // What the loader reads for the first level, in its own 32-bit arithmetic.
    if (!(flags & (kLinearSize | kPitch)) || linearSize == 0) {
        flags |= kLinearSize;
        linearSize = blocks ? (width + 3) / 4 * ((height + 3) / 4) * ((depth + 3) / 4) * blockBytes
                            : width * height * depth * pixelBytes;
    }
    const bool cube = (caps1 & kComplex) && (caps2 & kCubemap);
    if (!cube && depth > 1) {
        if (!(caps2 & kVolume)) {
            depth = 1;
        }
        linearSize = blocks ? std::max<uint32_t>(1, width / 4) * std::max<uint32_t>(1, height / 4) *
                                  blockBytes
                            : width * height * pixelBytes;
        linearSize *= depth;
        flags |= kLinearSize;
    }
    const bool linear = (flags & kLinearSize) != 0;
    const uint32_t levels = (flags & kMipmapCount) && mipmaps != 0 ? mipmaps : 1;

    // The loader numbers the images it makes for a cube map's faces by each
    // face's place among all six, so the faces present must be the first ones:
    // after a gap it selects an image that does not exist and loses the ones
    // it made. Without any face it reports success with nothing read.
    int faces = 1;
    if (cube) {
        faces = 0;
        while (faces < 6 && (caps2 & (0x400u << faces))) {
            ++faces;
        }
        if (faces == 0 || (caps2 & 0xFC00u) != ((0x400u << faces) - 0x400u)) {
            return false;
        }
    }
    uint64_t left = size - 128;
    // The loader keeps every level of every face, each read whole and decoded.
    uint64_t held = 0;
    for (int face = 0; face < faces; ++face) {
        uint32_t w = width, h = height, d = depth;
        for (uint32_t level = 0; level < levels; ++level) {
            if (level > 0) {
                w = std::max<uint32_t>(w / 2, 1);
                h = std::max<uint32_t>(h / 2, 1);
                d = std::max<uint32_t>(d / 2, 1);
            }
            uint32_t buffer = 0;
            if (level == 0 && linear) {
                buffer = linearSize;
            } else if (!linear) {
                buffer = w * bitCount / 8 * h * d;
            } else if (blocks) {
                buffer =
                    std::max<uint32_t>(4, w) * std::max<uint32_t>(4, h) * d * mipBytes / mipFactor;
            } else {
                buffer = w * h * d * pixelBytes;
            }
            const uint64_t needed = blocks ? uint64_t{(w + 3) / 4} * ((h + 3) / 4) * d * blockBytes
                                           : uint64_t{w} * h * d * pixelBytes;
            // A level missing from the file fails the load; refused here
            // before the loader allocates what the header claims.
            if (buffer < needed || buffer > left) {
                return false;
            }
            left -= buffer;
            held += buffer + uint64_t{w} * h * d * decodedBytes;
        }
    }
    return withinLimits(uint64_t{width} * height * depth, held);
}

// Half-Life model: "IDST", version 10, and at 180 the number of textures, the
// offset of their table (80 bytes an entry: a name, flags, width, height and
// the offset of the pixels) and of their data; each texture a byte a pixel
// followed by a 768-byte palette. The loader writes through a null pointer
// for any texture after the first, and allocates the declared size before
// reading it.
bool mdlLooksSafe(const uint8_t* data, size_t size) {
    if (size < 192 || std::memcmp(data, "IDST", 4) != 0) {
        return false; // the loader would refuse it as well
    }
    const uint64_t textures = le32(data + 180);
    const uint64_t table = le32(data + 184);
    if (textures != 1 || !inside(table, 80, size)) {
        return false;
    }
    const int32_t width = static_cast<int32_t>(le32(data + table + 68));
    const int32_t height = static_cast<int32_t>(le32(data + table + 72));
    const uint64_t pixels = le32(data + table + 76);
    if (width <= 0 || height <= 0) {
        return false;
    }
    const uint64_t area = uint64_t(width) * uint64_t(height);
    return withinLimits(area, area + 768) && inside(pixels, area + 768, size);
}

} // namespace

void adaptForLoader(ILenum type, uint8_t* data, size_t size) {
    if (type == IL_TIF && size >= 16) {
        // The loader reads every picture of a file of several (each a
        // directory in a chain); only the first is used, so the chain is
        // ended after it.
        const bool little = data[0] == 'I' && data[1] == 'I';
        if (!little && !(data[0] == 'M' && data[1] == 'M')) {
            return;
        }
        auto number = [&](uint64_t at, int bytes) {
            uint64_t v = 0;
            for (int i = 0; i < bytes; ++i) {
                const uint64_t b = data[at + static_cast<uint64_t>(little ? bytes - 1 - i : i)];
                v = v << 8 | b;
            }
            return v;
        };
        const uint64_t version = number(2, 2);
        if (version != 42 && version != 43) {
            return;
        }
        const bool big = version == 43;
        const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, offsetBytes = big ? 8 : 4;
        const uint64_t first = number(big ? 8 : 4, offsetBytes);
        if (!inside(first, static_cast<uint64_t>(countBytes), size)) {
            return;
        }
        const uint64_t entries = number(first, countBytes);
        if (entries > size) {
            return;
        }
        const uint64_t next =
            first + static_cast<uint64_t>(countBytes) + entries * static_cast<uint64_t>(entryBytes);
        if (inside(next, static_cast<uint64_t>(offsetBytes), size)) {
            std::memset(data + next, 0, static_cast<size_t>(offsetBytes));
        }
        return;
    }
    // A cube map of several faces, each with its mipmaps: the loader loses
    // the mipmaps of every face but the first. Only the first face's picture
    // is read, and it comes first in the file, so the others are left out.
    constexpr uint32_t kMipmapCount = 0x20000, kComplex = 0x8, kCubemap = 0x200;
    constexpr uint32_t kFaces = 0xFC00, kFirstFace = 0x400;
    if (type != IL_DDS || size < 128 || std::memcmp(data, "DDS ", 4) != 0) {
        return;
    }
    const uint32_t caps2 = le32(data + 112);
    if ((le32(data + 8) & kMipmapCount) && le32(data + 28) > 1 && (le32(data + 108) & kComplex) &&
        (caps2 & kCubemap) && (caps2 & kFirstFace) && (caps2 & kFaces) != kFirstFace) {
        const uint32_t first = (caps2 & ~kFaces) | kFirstFace;
        for (int i = 0; i < 4; ++i) {
            data[112 + i] = static_cast<uint8_t>(first >> (8 * i));
        }
    }
}

bool inputLooksSafe(ILenum type, const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0) {
        return false;
    }
    switch (type) {
    case IL_WAL: return walLooksSafe(data, size);
    case IL_LIF: return lifLooksSafe(data, size);
    case IL_PXR: return pxrLooksSafe(data, size);
    case IL_CUT: return cutLooksSafe(data, size);
    case IL_ICO: return icoLooksSafe(data, size);
    case IL_JPG: return jpegLooksSafe(data, size);
    case IL_PSD: return psdLooksSafe(data, size);
    case IL_HDR: return hdrLooksSafe(data, size);
    case IL_ICNS: return icnsLooksSafe(data, size);
    case IL_PCX: return pcxLooksSafe(data, size);
    case IL_DCX: return dcxLooksSafe(data, size);
    case IL_BMP: return bmpLooksSafe(data, size);
    case IL_GIF: return gifLoadableLength(data, size) != 0;
    case IL_TGA: return tgaLooksSafe(data, size);
    case IL_PNG: return pngLooksSafe(data, size);
    case IL_TIF: return tiffLooksSafe(data, size);
    case IL_SGI: return sgiLooksSafe(data, size);
    case IL_DDS: return ddsLooksSafe(data, size);
    case IL_PIX: return pixLooksSafe(data, size);
    case IL_MDL: return mdlLooksSafe(data, size);
    // Softimage pictures: the loader allocates three bytes a pixel and writes
    // four, past the end of its buffer, for every file, however sound.
    case IL_PIC: return false;
    default: return true;
    }
}

bool loadedImageLooksSafe() {
    if (ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX) {
        return true;
    }
    // Converting a colour-index image looks every pixel up in the palette
    // without checking the index against the palette's length.
    const ILubyte* pixels = ilGetData();
    const ILint colours = ilGetInteger(IL_PALETTE_NUM_COLS);
    const ILint bytes = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
    if (!pixels || colours <= 0 || bytes <= 0 || ilGetInteger(IL_IMAGE_BPP) != 1) {
        return false;
    }
    if (colours >= 256) {
        return true;
    }
    return std::all_of(pixels, pixels + bytes,
                       [colours](ILubyte index) { return index < colours; });
}

} // namespace tavix
