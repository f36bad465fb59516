/*
 * Changes the alpha label of a TIFF file in place, from associated to unassociated, without
 * touching the pixels. The file is opened for reading and writing, the byte order is taken from
 * its first two bytes, and the first directory is walked entry by entry until the extra-samples
 * tag turns up. A header that isn't classic TIFF, or a tag in another form, ends the walk with
 * success and nothing written.
 */
#include "tavix/tiff_alpha.h"

#include "tavix/byte_order.h"
#include "tavix/file_descriptor.h"

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace tavix {

namespace {

constexpr uint16_t kTagExtraSamples = 338;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kAssociatedAlpha = 1;
constexpr uint16_t kUnassociatedAlpha = 2;

// A short read counts as failure, so a caller never looks at bytes the file did not supply.
bool readAt(int fd, uint64_t offset, uint8_t* out, size_t size) {
    return ::pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

} // namespace

bool markTiffAlphaUnassociated(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) {
        return false;
    }
    uint8_t header[8];
    if (!readAt(fd.get(), 0, header, sizeof header)) {
        return false;
    }
    const bool little = header[0] == 'I' && header[1] == 'I';
    if (!little && !(header[0] == 'M' && header[1] == 'M')) {
        return true; // not a classic TIFF: nothing this repair knows about
    }
    auto u16 = [little](const uint8_t* p) { return little ? le16(p) : be16(p); };
    auto u32 = [little](const uint8_t* p) { return little ? le32(p) : be32(p); };
    if (u16(header + 2) != 42) {
        return true;
    }
    const uint64_t directory = u32(header + 4);
    uint8_t countBytes[2];
    if (!readAt(fd.get(), directory, countBytes, 2)) {
        return true;
    }
    const uint16_t count = u16(countBytes);
    for (uint16_t i = 0; i < count; ++i) {
        // Entries are 12 bytes long and follow the two-byte count: with the directory at 8, entry
        // 2 lies at 8 + 2 + 24 = 34.
        const uint64_t at = directory + 2 + uint64_t{i} * 12;
        uint8_t entry[12];
        if (!readAt(fd.get(), at, entry, sizeof entry)) {
            return true;
        }
        if (u16(entry) != kTagExtraSamples) {
            continue;
        }
        // One extra sample stored in the entry itself: the only form written here.
        if (u16(entry + 2) != kTypeShort || u32(entry + 4) != 1 ||
            u16(entry + 8) != kAssociatedAlpha) {
            return true;
        }
        // The value 2 in the file's own byte order, 02 00 or 00 02. It overwrites the old value at
        // offset 8 of the entry, so no offset in the file moves.
        const uint8_t value[2] = {static_cast<uint8_t>(little ? kUnassociatedAlpha : 0),
                                  static_cast<uint8_t>(little ? 0 : kUnassociatedAlpha)};
        return ::pwrite(fd.get(), value, 2, static_cast<off_t>(at + 8)) == 2;
    }
    return true;
}

} // namespace tavix
