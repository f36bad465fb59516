#include "tavix/exif.h"

#include <cstring>

namespace tavix {

namespace {

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagIccProfile = 34675;
constexpr uint16_t kTypeByte = 1;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeUndefined = 7;
// No real profile comes near this; a count beyond it is damage.
constexpr uint64_t kMaxProfileBytes = uint64_t{64} << 20;

// The first directory of a TIFF structure, classic (version 42, 12-byte
// entries) or big (43, 20-byte entries).
class FirstDirectory {
public:
    FirstDirectory(const uint8_t* data, size_t size) : data_(data), size_(size) {
        if (!data || size < 8) {
            return;
        }
        if (data[0] == 'I' && data[1] == 'I') {
            little_ = true;
        } else if (!(data[0] == 'M' && data[1] == 'M')) {
            return;
        }
        const uint64_t version = number(2, 2);
        if (version == 42) {
            big_ = false;
            start_ = number(4, 4);
        } else if (version == 43 && size >= 16 && number(4, 2) == 8) {
            big_ = true;
            start_ = number(8, 8);
        } else {
            return;
        }
        const uint64_t countBytes = big_ ? 8 : 2;
        if (!inside(start_, countBytes)) {
            return;
        }
        count_ = number(start_, static_cast<int>(countBytes));
        // A directory that runs past the end of the block is damage: nothing
        // in it is taken.
        const uint64_t room = (size_ - start_ - countBytes) / entryBytes();
        valid_ = count_ <= room;
    }

    bool valid() const { return valid_; }

    // The offset of the entry for the tag, or 0 when there is none.
    uint64_t find(uint16_t tag) const {
        if (!valid_) {
            return 0;
        }
        const uint64_t first = start_ + (big_ ? 8 : 2);
        for (uint64_t i = 0; i < count_; ++i) {
            const uint64_t at = first + i * entryBytes();
            if (number(at, 2) == tag) {
                return at;
            }
        }
        return 0;
    }

    uint16_t type(uint64_t entry) const { return static_cast<uint16_t>(number(entry + 2, 2)); }
    uint64_t count(uint64_t entry) const { return number(entry + 4, big_ ? 8 : 4); }

    // Where the entry's values lie: in the entry itself when they fit there,
    // else at the offset it holds. Zero when they do not lie within the data.
    uint64_t valuesAt(uint64_t entry, uint64_t bytes) const {
        const uint64_t field = entry + (big_ ? 12 : 8);
        const uint64_t fieldBytes = big_ ? 8 : 4;
        if (bytes <= fieldBytes) {
            return field;
        }
        const uint64_t at = number(field, static_cast<int>(fieldBytes));
        return at != 0 && inside(at, bytes) ? at : 0;
    }

    uint64_t number(uint64_t at, int bytes) const {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = v << 8 | data_[at + static_cast<uint64_t>(little_ ? bytes - 1 - i : i)];
        }
        return v;
    }

    // Writes a 16-bit value in the structure's byte order.
    static void put16(uint8_t* p, uint16_t value, bool little) {
        p[little ? 0 : 1] = static_cast<uint8_t>(value & 0xFF);
        p[little ? 1 : 0] = static_cast<uint8_t>(value >> 8);
    }
    bool little() const { return little_; }
    bool big() const { return big_; }

private:
    uint64_t entryBytes() const { return big_ ? 20 : 12; }
    bool inside(uint64_t at, uint64_t bytes) const { return at <= size_ && bytes <= size_ - at; }

    const uint8_t* data_;
    uint64_t size_;
    bool little_ = false;
    bool big_ = false;
    bool valid_ = false;
    uint64_t start_ = 0;
    uint64_t count_ = 0;
};

// The orientation entry's value, 1 to 8, or 0. Files are meant to store a
// SHORT; a LONG is taken too, as some writers store one.
int orientationOf(const FirstDirectory& directory, uint64_t entry) {
    if (entry == 0 || directory.count(entry) != 1) {
        return 0;
    }
    uint64_t value = 0;
    switch (directory.type(entry)) {
    case kTypeShort: value = directory.number(directory.valuesAt(entry, 2), 2); break;
    case kTypeLong: value = directory.number(directory.valuesAt(entry, 4), 4); break;
    default: return 0;
    }
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
}

} // namespace

int exifOrientation(const uint8_t* data, size_t size) {
    const FirstDirectory directory(data, size);
    return orientationOf(directory, directory.find(kTagOrientation));
}

TiffFacts takeTiffFacts(uint8_t* data, size_t size) {
    TiffFacts facts;
    const FirstDirectory directory(data, size);
    if (!directory.valid()) {
        return facts;
    }
    const uint64_t orientation = directory.find(kTagOrientation);
    facts.orientation = orientationOf(directory, orientation);
    if (facts.orientation > 1 && directory.type(orientation) == kTypeShort) {
        FirstDirectory::put16(data + directory.valuesAt(orientation, 2), 1, directory.little());
    } else if (facts.orientation > 1) {
        // A LONG: its first two bytes in the file's order hold the high half.
        const uint64_t at = directory.valuesAt(orientation, 4);
        std::memset(data + at, 0, 4);
        data[at + (directory.little() ? 0 : 3)] = 1;
    }
    const uint64_t profile = directory.find(kTagIccProfile);
    if (profile != 0) {
        const uint16_t type = directory.type(profile);
        const uint64_t bytes = directory.count(profile);
        if ((type == kTypeUndefined || type == kTypeByte) && bytes > 0 &&
            bytes <= kMaxProfileBytes) {
            const uint64_t at = directory.valuesAt(profile, bytes);
            if (at != 0) {
                facts.icc.assign(data + at, data + at + bytes);
            }
        }
    }
    return facts;
}

std::vector<uint8_t> exifBlockWithOrientation(int orientation) {
    std::vector<uint8_t> block = {
        'I',  'I',  42,         0, 8, 0, 0, 0, // header, directory at 8
        1,    0,                               // one entry
        0x12, 0x01, kTypeShort, 0, 1, 0, 0, 0, static_cast<uint8_t>(orientation),
        0,    0,    0,              // orientation
        0,    0,    0,          0}; // no next directory
    return block;
}

} // namespace tavix
