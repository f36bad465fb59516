// The editor's description of one image: its header (with palette room), its
// 24-bit bottom-up padded B, G, R rows, where it came from, its sizes, and who
// allocated the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dib.h"

namespace velmora {

struct ImageRecord {
    DibInfo header{};        // as filled by Tavix; the palette only for expansion
    DibBits* bits = nullptr; // null when no image is loaded
    size_t bitsSize = 0;     // stride × height
    std::string fileName;    // the name part of path
    std::string path;        // where the image was read from
    double widthD = 0, heightD = 0;
    float aspect = 0;      // width ÷ height
    bool ownsBits = false; // true: editor buffer; false: release with FreeImageBits
    int32_t width = 0, height = 0;
};

// Recomputes the sizes from the header and the name from the path; the pixels
// count as Tavix's (ownsBits false) until the caller says otherwise.
void DeriveFields(ImageRecord& record);

// Frees the pixels by the rule of their origin and clears the pointer.
void ReleaseBits(ImageRecord& record);

// The name part of a path: the text after its last slash.
std::string FileNamePart(const std::string& path);

} // namespace velmora
