/*
 * Writes and reads numbers and strings as a compact byte stream, lowest byte first whatever the
 * machine's own order. Writer and reader mirror each other field by field, as the stream carries
 * no type marks; values must be read in the order they were written. On the reading side
 * everything passes through take, which checks the bounds and remembers a failure.
 */
#include "plakora/print/project_archive.h"

#include <bit>
#include <cstring>

namespace plakora {

void ArchiveWriter::put(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void ArchiveWriter::writeInt32(int32_t value) { put(static_cast<uint32_t>(value), 4); }

void ArchiveWriter::writeDouble(double value) { put(std::bit_cast<uint64_t>(value), 8); }

void ArchiveWriter::writeFloatBits(float value) { put(std::bit_cast<uint32_t>(value), 4); }

// The length prefix grows with the text: one byte up to 254, then 0xFF and two bytes up to 65533,
// then 0xFF, 0xFFFF and four bytes. A text of 300 characters starts with FF 2C 01.
void ArchiveWriter::writeString(std::string_view text) {
    const size_t n = text.size();
    if (n < 0xFF) {
        put(n, 1);
    } else if (n < 0xFFFE) {
        put(0xFF, 1);
        put(n, 2);
    } else {
        put(0xFF, 1);
        put(0xFFFF, 2);
        put(static_cast<uint32_t>(n), 4);
    }
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

// A failure sticks: once failed_ is set, even a read that would fit is refused. Comparing with the
// bytes left, instead of adding count to pos_, cannot overflow on a huge length.
bool ArchiveReader::take(size_t count, const uint8_t*& at) {
    if (failed_ || count > size_ - pos_) {
        failed_ = true;
        return false;
    }
    at = data_ + pos_;
    pos_ += count;
    return true;
}

bool ArchiveReader::get(uint64_t& value, int size) {
    const uint8_t* at = nullptr;
    if (!take(static_cast<size_t>(size), at)) {
        return false;
    }
    value = 0;
    for (int i = 0; i < size; ++i) {
        value |= static_cast<uint64_t>(at[i]) << (8 * i);
    }
    return true;
}

// On failure value keeps what it held, as in the other readers.
bool ArchiveReader::readInt32(int32_t& value) {
    uint64_t v = 0;
    if (!get(v, 4)) {
        return false;
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

bool ArchiveReader::readDouble(double& value) {
    uint64_t v = 0;
    if (!get(v, 8)) {
        return false;
    }
    value = std::bit_cast<double>(v);
    return true;
}

bool ArchiveReader::readFloatBits(float& value) {
    uint64_t v = 0;
    if (!get(v, 4)) {
        return false;
    }
    value = std::bit_cast<float>(static_cast<uint32_t>(v));
    return true;
}

bool ArchiveReader::readString(std::string& text, size_t maxChars) {
    uint64_t length = 0;
    if (!get(length, 1)) {
        return false;
    }
    if (length == 0xFF) {
        if (!get(length, 2)) {
            return false;
        }
        if (length == 0xFFFF && !get(length, 4)) {
            return false;
        }
    }
    if (length > maxChars) {
        // take is not reached with an overlong length, so the failure is recorded here to stop
        // later reads as well.
        failed_ = true;
        return false;
    }
    const uint8_t* at = nullptr;
    if (!take(static_cast<size_t>(length), at)) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
    return true;
}

} // namespace plakora
