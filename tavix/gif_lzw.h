// GIF's variable-width LZW coding of an 8-bit index picture into the data
// sub-blocks of a GIF image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavix::gif {

// Where the encoder sends its output; write errors are the sink's to record.
class ByteSink {
public:
    virtual void write(const uint8_t* data, size_t size) = 0;

protected:
    ~ByteSink() = default;
};

// An index picture in memory: one byte per pixel. topRow points at the first
// pixel of the picture's top row and rowStep is the distance (possibly negative)
// from one row to the row below it.
struct IndexPicture {
    const uint8_t* topRow = nullptr;
    ptrdiff_t rowStep = 0;
    int width = 0;
    int height = 0;
};

// Writes the image data of a GIF image: the pixels top row first, left to right,
// LZW-coded with the given minimum code size (2 to 8), packed least significant
// bit first into sub-blocks of up to 255 bytes, followed by the zero-length
// block. Every pixel value must be below 2^minCodeSize.
void encodeLzw(const IndexPicture& picture, int minCodeSize, ByteSink& sink);

} // namespace tavix::gif
