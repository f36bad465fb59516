/*
 * Derives an image record's sizes and name from its header and path, and frees its pixels with the
 * allocator that made them.
 */
#include "velmora/doc/image_record.h"

#include "tavix/tavix.h"
#include "velmora/doc/editor_bits.h"

namespace velmora {

std::string FileNamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A 300 by 200 image gets aspect 1.5; a height of zero gives 0, and a size that is not positive
// gives bitsSize 0. Callers holding an editor buffer must set ownsBits after this call, because it
// is reset here.
void DeriveFields(ImageRecord& record) {
    const DibHeader& h = record.header.header;
    record.widthD = h.biWidth;
    record.width = static_cast<int32_t>(record.widthD);
    record.heightD = h.biHeight;
    record.height = static_cast<int32_t>(record.heightD);
    record.aspect = record.height != 0
                        ? static_cast<float>(record.width) / static_cast<float>(record.height)
                        : 0.0f;
    record.bitsSize = record.width > 0 && record.height > 0
                          ? dibStride24(record.width) * static_cast<size_t>(record.height)
                          : 0;
    record.ownsBits = false;
    if (!record.path.empty()) {
        record.fileName = FileNamePart(record.path);
    }
}

void ReleaseBits(ImageRecord& record) {
    if (!record.bits) {
        return;
    }
    if (record.ownsBits) {
        FreeEditorBits(record.bits);
    } else {
        FreeImageBits(record.bits);
    }
    record.bits = nullptr;
}

} // namespace velmora
