// The byte layout of print project files: little-endian int32, float64 and
// float32 bit patterns, and strings as a length then single-byte characters
// without a terminator. A length below 255 is one byte; below 0xFFFE it is
// 0xFF and a 16-bit length; otherwise 0xFF, 0xFFFF and a 32-bit length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plakora {

class ArchiveWriter {
public:
    void writeInt32(int32_t value);
    void writeDouble(double value);
    // The float's bit pattern, four bytes.
    void writeFloatBits(float value);
    // The shortest length form that holds the string's length.
    void writeString(std::string_view text);

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void put(uint64_t value, int size);
    std::vector<uint8_t> bytes_;
};

// Reads values from a block of bytes (the whole file). Every read checks
// what is left: once one read fails, it and every later read answer false
// and leave their output as it was.
class ArchiveReader {
public:
    ArchiveReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool readInt32(int32_t& value);
    bool readDouble(double& value);
    bool readFloatBits(float& value);
    // Accepts all three length forms; false for a length beyond the bytes
    // left or above maxChars.
    bool readString(std::string& text, size_t maxChars);

    size_t remaining() const { return size_ - pos_; }
    size_t position() const { return pos_; }
    bool failed() const { return failed_; }
    // Marks the read as failed (for a value the caller finds absurd).
    void fail() { failed_ = true; }

private:
    bool take(size_t count, const uint8_t*& at);
    bool get(uint64_t& value, int size);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

} // namespace plakora
