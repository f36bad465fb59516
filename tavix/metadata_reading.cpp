#include "tavix/metadata_reading.h"

#include <cstring>
#include <zlib.h>

#include "tavix/byte_order.h"
#include "tavix/exif.h"

namespace tavix {

namespace {

// No real profile comes near this; an inflated profile larger is dropped.
constexpr size_t kMaxProfileBytes = size_t{64} << 20;

bool startsWith(const uint8_t* data, size_t size, const char* text, size_t length) {
    return size >= length && std::memcmp(data, text, length) == 0;
}

// Calls segment(marker, body, bodySize) for each segment of a JPEG file
// up to its first scan. Bytes where a marker should be are skipped, as the
// decoder skips them (with a warning).
template <typename Segment>
void walkJpegSegments(const uint8_t* data, size_t size, Segment segment) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return;
    }
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            return; // the first scan, or the end: no more segments before the pixels
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        const size_t length = be16(data + at + 2);
        if (length < 2 || length > size - at - 2) {
            return;
        }
        segment(marker, data + at + 4, length - 2);
        at += 2 + length;
    }
}

} // namespace

bool jpegHasAdobeMarker(const uint8_t* data, size_t size) {
    bool seen = false;
    walkJpegSegments(data, size, [&](uint8_t marker, const uint8_t* body, size_t bodySize) {
        seen = seen || (marker == 0xEE && startsWith(body, bodySize, "Adobe", 5));
    });
    return seen;
}

PictureMetadata readJpegMetadata(const uint8_t* data, size_t size) {
    PictureMetadata metadata;
    // Profile segments by their sequence number (1 to 255).
    struct Chunk {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
    };
    Chunk chunks[256] = {};
    int chunkCount = 0;
    bool chunksConsistent = true;
    bool exifSeen = false;
    walkJpegSegments(data, size, [&](uint8_t marker, const uint8_t* body, size_t bodySize) {
        if (marker == 0xE1 && !exifSeen && startsWith(body, bodySize, "Exif\0\0", 6)) {
            exifSeen = true;
            metadata.exif.assign(body + 6, body + bodySize);
        } else if (marker == 0xE2 && startsWith(body, bodySize, "ICC_PROFILE\0", 12) &&
                   bodySize >= 14) {
            const int sequence = body[12];
            const int count = body[13];
            if (sequence == 0 || sequence > count || chunks[sequence].bytes ||
                (chunkCount != 0 && count != chunkCount)) {
                chunksConsistent = false;
            } else {
                chunkCount = count;
                chunks[sequence] = {body + 14, bodySize - 14};
            }
        }
    });
    if (chunksConsistent && chunkCount > 0) {
        size_t total = 0;
        for (int i = 1; i <= chunkCount; ++i) {
            if (!chunks[i].bytes) {
                return metadata; // a segment is missing: the profile is unusable
            }
            total += chunks[i].size;
        }
        metadata.icc.reserve(total);
        for (int i = 1; i <= chunkCount; ++i) {
            metadata.icc.insert(metadata.icc.end(), chunks[i].bytes,
                                chunks[i].bytes + chunks[i].size);
        }
    }
    return metadata;
}

namespace {

// Inflates a zlib stream into at most kMaxProfileBytes; empty on any error.
std::vector<uint8_t> inflated(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return out;
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t done = out.size();
        if (done >= kMaxProfileBytes) {
            break;
        }
        const size_t room = std::min<size_t>(kMaxProfileBytes - done, done < 4096 ? 4096 : done);
        out.resize(done + room);
        stream.next_out = out.data() + done;
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(done + room - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            break; // the stream ends before its end
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        out.clear();
    }
    return out;
}

} // namespace

PictureMetadata readPngMetadata(const uint8_t* data, size_t size) {
    PictureMetadata metadata;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        return metadata;
    }
    bool srgb = false;
    const uint8_t* profile = nullptr;
    size_t profileSize = 0;
    size_t at = 8;
    while (at + 12 <= size) {
        const size_t length = be32(data + at);
        if (length > size - at - 12) {
            break;
        }
        const uint8_t* type = data + at + 4;
        const uint8_t* body = data + at + 8;
        if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        if (std::memcmp(type, "eXIf", 4) == 0 && metadata.exif.empty()) {
            // Some writers keep the JPEG segment's "Exif" prefix.
            const size_t skip = startsWith(body, length, "Exif\0\0", 6) ? 6 : 0;
            metadata.exif.assign(body + skip, body + length);
        } else if (std::memcmp(type, "iCCP", 4) == 0 && !profile) {
            profile = body;
            profileSize = length;
        } else if (std::memcmp(type, "sRGB", 4) == 0) {
            srgb = true;
        }
        at += 12 + length;
    }
    if (profile && !srgb) {
        // A name of 1 to 79 bytes, its terminator, the method (0, deflate),
        // then the profile's zlib stream.
        const auto* end =
            static_cast<const uint8_t*>(std::memchr(profile, 0, std::min<size_t>(profileSize, 80)));
        if (end && end > profile && static_cast<size_t>(end - profile) + 2 < profileSize &&
            end[1] == 0) {
            const size_t skip = static_cast<size_t>(end - profile) + 2;
            metadata.icc = inflated(profile + skip, profileSize - skip);
        }
    }
    return metadata;
}

PictureMetadata readTiffMetadata(uint8_t* data, size_t size) {
    PictureMetadata metadata;
    TiffFacts facts = takeTiffFacts(data, size);
    if (facts.orientation > 1) {
        metadata.exif = exifBlockWithOrientation(facts.orientation);
    }
    metadata.icc = std::move(facts.icc);
    return metadata;
}

} // namespace tavix
