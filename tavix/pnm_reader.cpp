#include "tavix/pnm_reader.h"

#include <IL/il.h>
#include <cctype>
#include <limits>

#include "tavix/limits.h"

namespace tavix {

namespace {

class Scanner {
public:
    Scanner(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    // Skips white space and comments, then reads a decimal number.
    bool number(uint32_t& value) {
        skipSpaceAndComments();
        if (p_ == end_ || !std::isdigit(*p_)) {
            return false;
        }
        uint64_t v = 0;
        while (p_ != end_ && std::isdigit(*p_)) {
            v = v * 10 + (*p_++ - '0');
            if (v > std::numeric_limits<uint32_t>::max()) {
                return false;
            }
        }
        value = static_cast<uint32_t>(v);
        return true;
    }

    // A plain bitmap's samples may stand without space between them.
    bool bit(uint32_t& value) {
        skipSpaceAndComments();
        if (p_ == end_ || (*p_ != '0' && *p_ != '1')) {
            return false;
        }
        value = static_cast<uint32_t>(*p_++ - '0');
        return true;
    }

    // The single white-space byte that ends the header of a binary any-map.
    bool oneSpace() {
        if (p_ == end_ || !std::isspace(*p_)) {
            return false;
        }
        ++p_;
        return true;
    }

    const uint8_t* position() const { return p_; }
    size_t remaining() const { return static_cast<size_t>(end_ - p_); }

private:
    void skipSpaceAndComments() {
        while (p_ != end_) {
            if (std::isspace(*p_)) {
                ++p_;
            } else if (*p_ == '#') {
                while (p_ != end_ && *p_ != '\n' && *p_ != '\r') {
                    ++p_;
                }
            } else {
                break;
            }
        }
    }

    const uint8_t* p_;
    const uint8_t* end_;
};

uint8_t scaled(uint32_t sample, uint32_t maxValue) {
    if (sample >= maxValue) {
        return 255;
    }
    return static_cast<uint8_t>((uint64_t{sample} * 510 + maxValue) / (2 * uint64_t{maxValue}));
}

} // namespace

bool loadPnm(const uint8_t* data, size_t size) {
    if (size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6') {
        return false;
    }
    const int kind = data[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    const bool binary = kind >= 4;
    const uint32_t channels = (kind == 3 || kind == 6) ? 3 : 1;
    Scanner in(data + 2, size - 2);
    uint32_t width = 0, height = 0, maxValue = 1;
    if (!in.number(width) || !in.number(height) || (!bitmap && !in.number(maxValue))) {
        return false;
    }
    if (width == 0 || height == 0 || maxValue == 0 || maxValue > 65535) {
        return false;
    }
    const uint64_t samples = uint64_t{width} * height * channels;
    // Every sample takes at least one byte of input (a bit of a binary bitmap),
    // which bounds what a damaged header can make us allocate.
    const uint64_t leastInput = kind == 4 ? uint64_t{(width + 7) / 8} * height : samples;
    if (leastInput > size || !withinLimits(uint64_t{width} * height, samples)) {
        return false;
    }
    if (binary && !in.oneSpace()) {
        return false;
    }
    // Decoded straight into the library's picture, so that only one copy of
    // it is held; a failure part of the way leaves the picture to be dropped.
    const ILenum format = channels == 3 ? IL_RGB : IL_LUMINANCE;
    if (!ilTexImage(width, height, 1, static_cast<ILubyte>(channels), format, IL_UNSIGNED_BYTE,
                    nullptr) ||
        !ilGetData()) {
        return false;
    }
    uint8_t* pixels = ilGetData();
    if (!binary) {
        for (uint64_t i = 0; i < samples; ++i) {
            uint32_t v = 0;
            if (!(bitmap ? in.bit(v) : in.number(v))) {
                return false;
            }
            pixels[i] = bitmap ? (v ? 0 : 255) : scaled(v, maxValue);
        }
    } else if (kind == 4) {
        const uint32_t rowBytes = (width + 7) / 8;
        if (in.remaining() < uint64_t{rowBytes} * height) {
            return false;
        }
        const uint8_t* src = in.position();
        for (uint32_t y = 0; y < height; ++y, src += rowBytes) {
            for (uint32_t x = 0; x < width; ++x) {
                const bool black = (src[x / 8] >> (7 - x % 8)) & 1;
                pixels[uint64_t{y} * width + x] = black ? 0 : 255;
            }
        }
    } else {
        const uint32_t sampleBytes = maxValue > 255 ? 2 : 1;
        if (in.remaining() < samples * sampleBytes) {
            return false;
        }
        const uint8_t* src = in.position();
        for (uint64_t i = 0; i < samples; ++i) {
            const uint32_t v =
                sampleBytes == 2 ? (uint32_t{src[2 * i]} << 8) | src[2 * i + 1] : src[i];
            pixels[i] = scaled(v, maxValue);
        }
    }
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    return true;
}

} // namespace tavix
