/*
 * Maps file name extensions, and the first bytes of a file, to the ILenum codes that pick a
 * decoder or encoder. Two constant tables, one for loading and one for saving, are searched in
 * order by the same exact comparison, so an extension has to arrive in the lower case that
 * extensionOf produces. Recognising contents is separate from the tables and covers just the two
 * formats with codes of Tavix's own. IL_TYPE_UNKNOWN is the shared answer for no match.
 */
#include "tavix/formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tavix {

namespace {

struct Entry {
    const char* extension;
    ILenum type;
};

// Extensions are matched before the contents are looked at, so a file is read by
// the loader its name promises (or refused by it) even when another loader would
// take its bytes.
constexpr Entry kLoaders[] = {
    {"tga", IL_TGA},     {"vda", IL_TGA},     {"icb", IL_TGA},     {"vst", IL_TGA},
    {"jpg", IL_JPG},     {"jpe", IL_JPG},     {"jpeg", IL_JPG},    {"dds", IL_DDS},
    {"png", IL_PNG},     {"bmp", IL_BMP},     {"dib", IL_BMP},     {"gif", IL_GIF},
    {"ico", IL_ICO},     {"cur", IL_ICO},     {"pcx", IL_PCX},     {"pbm", IL_PNM},
    {"pgm", IL_PNM},     {"pnm", IL_PNM},     {"ppm", IL_PNM},     {"psd", IL_PSD},
    {"pdd", IL_PSD},     {"sgi", IL_SGI},     {"bw", IL_SGI},      {"rgb", IL_SGI},
    {"rgba", IL_SGI},    {"tif", IL_TIF},     {"tiff", IL_TIF},    {"xpm", IL_XPM},
    {"cut", IL_CUT},     {"dcx", IL_DCX},     {"lif", IL_LIF},     {"mdl", IL_MDL},
    {"pic", IL_PIC},     {"pix", IL_PIX},     {"psp", IL_PSP},     {"pxr", IL_PXR},
    {"wal", IL_WAL},     {"heic", kTypeHeif}, {"heif", kTypeHeif}, {"avif", kTypeHeif},
    {"webp", kTypeWebp},
};

// This list differs from the loading one: "h", "raw" and "pal" can be saved but have no loader
// row, while the HEIF extensions can be loaded but not saved.
constexpr Entry kSavers[] = {
    {"bmp", IL_BMP},      {"h", IL_CHEAD},     {"dds", IL_DDS}, {"jpg", IL_JPG}, {"jpeg", IL_JPG},
    {"jpe", IL_JPG},      {"pcx", IL_PCX},     {"png", IL_PNG}, {"pbm", IL_PNM}, {"pgm", IL_PNM},
    {"ppm", IL_PNM},      {"psd", IL_PSD},     {"raw", IL_RAW}, {"sgi", IL_SGI}, {"bw", IL_SGI},
    {"rgb", IL_SGI},      {"rgba", IL_SGI},    {"tga", IL_TGA}, {"tif", IL_TIF}, {"tiff", IL_TIF},
    {"pal", IL_JASC_PAL}, {"webp", kTypeWebp},
};

template <size_t N>
ILenum lookUp(const Entry (&table)[N], const std::string& extension) {
    for (const Entry& e : table) {
        if (extension == e.extension) {
            return e.type;
        }
    }
    return IL_TYPE_UNKNOWN;
}

} // namespace

std::string extensionOf(const char* path) {
    if (!path) {
        return {};
    }
    const char* name = std::strrchr(path, '/');
    // Dots in directory names must not count: "a.b/c" gives an empty extension, while ".png" gives
    // "png".
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (!dot) {
        return {};
    }
    std::string ext(dot + 1);
    for (char& c : ext) {
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF, which bytes above 127 can be as plain char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

LoadFormat loadFormatFor(const std::string& extension) {
    if (extension == "pcd") {
        return {true, IL_TYPE_UNKNOWN};
    }
    return {false, lookUp(kLoaders, extension)};
}

ILenum saveFormatFor(const std::string& extension) { return lookUp(kSavers, extension); }

bool isLoadFormat(ILenum type) {
    for (const Entry& e : kLoaders) {
        if (e.type == type) {
            return true;
        }
    }
    return false;
}

namespace {

bool isHeifBrand(const uint8_t* brand) {
    static constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "hevc",
                                              "hevx", "mif1", "msf1", "avif", "avis"};
    for (const char* b : kBrands) {
        if (std::memcmp(brand, b, 4) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

ILenum ownFormatOf(const uint8_t* data, size_t size) {
    if (!data || size < 12) {
        return IL_TYPE_UNKNOWN;
    }
    if (std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        return kTypeWebp;
    }
    // A HEIF file opens with its file type box: a 32-bit size, "ftyp", the
    // major brand, a minor version and the compatible brands.
    if (size < 16 || std::memcmp(data + 4, "ftyp", 4) != 0) {
        return IL_TYPE_UNKNOWN;
    }
    // The size is big-endian. Widening before the shift keeps a top byte of 128 or more out of the
    // sign bit of an int.
    const uint32_t boxSize = static_cast<uint32_t>(data[0]) << 24 |
                             static_cast<uint32_t>(data[1]) << 16 |
                             static_cast<uint32_t>(data[2]) << 8 | data[3];
    // After the 16 fixed bytes come whole four-byte brands: 24 means two of them, 18 is refused.
    if (boxSize < 16 || (boxSize - 16) % 4 != 0) {
        return IL_TYPE_UNKNOWN;
    }
    if (isHeifBrand(data + 8)) {
        return kTypeHeif;
    }
    // The box may claim more bytes than were given. With a box of 32 and 26 bytes, brands at 16
    // and 20 are read and the loop stops before 24.
    const size_t end = std::min<size_t>(boxSize, size);
    for (size_t at = 16; at + 4 <= end; at += 4) {
        if (isHeifBrand(data + at)) {
            return kTypeHeif;
        }
    }
    return IL_TYPE_UNKNOWN;
}

} // namespace tavix
