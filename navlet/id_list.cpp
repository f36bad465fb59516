// The byte form of item id lists: items of a 16-bit little-endian length and
// that many name bytes, ended by a zero length.
#include "navlet/id_list.h"

#include <cstring>

namespace navlet {
namespace {

const unsigned char* bytesOf(const ItemIdList* list) {
    return reinterpret_cast<const unsigned char*>(list);
}

// Builds the length from two single bytes, so it needs no alignment and does not depend on the
// machine's byte order: bytes 2C 01 give 0x2C + 0x01 * 256 = 300.
size_t lengthAt(const unsigned char* p) { return size_t(p[0]) | (size_t(p[1]) << 8); }

// Inverse of lengthAt. n must be at most 65535, since higher bits would be dropped; the functions
// that take names check them against kMaxItemBytes first.
void putLength(unsigned char* p, size_t n) {
    p[0] = static_cast<unsigned char>(n & 0xFF);
    p[1] = static_cast<unsigned char>(n >> 8);
}

ItemIdList* allocateList(size_t size) { return static_cast<ItemIdList*>(TaskMemAlloc(size)); }

// Size without the ending zero length.
size_t contentSize(const ItemIdList* list) { return list ? IdListSize(list) - 2 : 0; }

} // namespace

// Adds up items until a zero length: for the names "/" and "ab" size goes 0, 3, 7, and the ending
// zero makes it 9. Nothing else stops the walk, so the list must be properly ended; raw bytes of a
// known size can be checked with IdListIsValid.
size_t IdListSize(const ItemIdList* list) {
    if (!list)
        return 0;
    const unsigned char* p = bytesOf(list);
    size_t size = 0;
    for (size_t n = lengthAt(p); n != 0; n = lengthAt(p + size))
        size += 2 + n;
    return size + 2;
}

size_t IdListCount(const ItemIdList* list) {
    if (!list)
        return 0;
    const unsigned char* p = bytesOf(list);
    size_t count = 0;
    for (size_t n = lengthAt(p); n != 0; n = lengthAt(p)) {
        p += 2 + n;
        ++count;
    }
    return count;
}

bool IdListEqual(const ItemIdList* a, const ItemIdList* b) {
    if (!a || !b)
        return a == b;
    size_t size = IdListSize(a);
    // The sizes are compared first so that memcmp stays within both lists.
    return size == IdListSize(b) && std::memcmp(a, b, size) == 0;
}

// The view points into the list's own bytes, so it is valid only while the list is.
std::string_view IdListItemName(const ItemIdList* list, size_t index) {
    if (!list)
        return {};
    const unsigned char* p = bytesOf(list);
    for (size_t n = lengthAt(p); n != 0; n = lengthAt(p)) {
        // index counts down as items pass; if the zero length comes first, the loop ends and the
        // answer is empty.
        if (index-- == 0)
            return {reinterpret_cast<const char*>(p + 2), n};
        p += 2 + n;
    }
    return {};
}

std::vector<std::string_view> IdListItemNames(const ItemIdList* list) {
    std::vector<std::string_view> names;
    if (!list)
        return names;
    const unsigned char* p = bytesOf(list);
    for (size_t n = lengthAt(p); n != 0; n = lengthAt(p)) {
        names.emplace_back(reinterpret_cast<const char*>(p + 2), n);
        p += 2 + n;
    }
    return names;
}

const ItemIdList* IdListLast(const ItemIdList* list) {
    if (!list)
        return nullptr;
    const unsigned char* p = bytesOf(list);
    const unsigned char* last = p;
    for (size_t n = lengthAt(p); n != 0; n = lengthAt(p)) {
        // last trails p by one item. The final item is directly followed by the ending zero, so
        // its address already is a well-formed list of one item.
        last = p;
        p += 2 + n;
    }
    return reinterpret_cast<const ItemIdList*>(last);
}

ItemIdList* IdListCopy(const ItemIdList* list) {
    if (!list)
        return IdListEmpty();
    size_t size = IdListSize(list);
    ItemIdList* copy = allocateList(size);
    if (copy)
        std::memcpy(copy, list, size);
    return copy;
}

ItemIdList* IdListEmpty() {
    ItemIdList* list = allocateList(2);
    if (list)
        putLength(reinterpret_cast<unsigned char*>(list), 0);
    return list;
}

// Only the contents are copied, because first's ending zero in the middle would hide second's
// items. Lists of 5 and 7 bytes give 3 + 5 + 2 = 10.
ItemIdList* IdListCombine(const ItemIdList* first, const ItemIdList* second) {
    size_t a = contentSize(first);
    size_t b = contentSize(second);
    ItemIdList* list = allocateList(a + b + 2);
    if (!list)
        return nullptr;
    auto* p = reinterpret_cast<unsigned char*>(list);
    if (a)
        std::memcpy(p, first, a);
    if (b)
        std::memcpy(p + a, second, b);
    putLength(p + a + b, 0);
    return list;
}

ItemIdList* IdListFromNames(const std::vector<std::string>& names) {
    // Starts with the ending zero's 2 bytes. Names are checked before allocating, so a refusal
    // leaves nothing to free; an empty name would read as the end of the list.
    size_t size = 2;
    for (const std::string& name : names) {
        if (name.empty() || name.size() > kMaxItemBytes)
            return nullptr;
        size += 2 + name.size();
    }
    ItemIdList* list = allocateList(size);
    if (!list)
        return nullptr;
    auto* p = reinterpret_cast<unsigned char*>(list);
    for (const std::string& name : names) {
        putLength(p, name.size());
        std::memcpy(p + 2, name.data(), name.size());
        p += 2 + name.size();
    }
    putLength(p, 0);
    return list;
}

ItemIdList* IdListParent(const ItemIdList* list) {
    if (!list)
        return IdListEmpty();
    // The bytes before the last item: 3 for "/" followed by "ab". For the empty list IdListLast
    // answers the list's own start, so 0 bytes are kept.
    size_t keep = static_cast<size_t>(bytesOf(IdListLast(list)) - bytesOf(list));
    ItemIdList* parent = allocateList(keep + 2);
    if (!parent)
        return nullptr;
    auto* p = reinterpret_cast<unsigned char*>(parent);
    std::memcpy(p, list, keep);
    putLength(p + keep, 0);
    return parent;
}

ItemIdList* IdListFromName(std::string_view name) {
    if (name.empty() || name.size() > kMaxItemBytes)
        return nullptr;
    ItemIdList* list = allocateList(name.size() + 4);
    if (!list)
        return nullptr;
    auto* p = reinterpret_cast<unsigned char*>(list);
    putLength(p, name.size());
    std::memcpy(p + 2, name.data(), name.size());
    putLength(p + 2 + name.size(), 0);
    return list;
}

bool IdListIsValid(const void* bytes, size_t size) {
    if (!bytes)
        return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    size_t at = 0;
    // at never passes size, so the subtraction cannot wrap. Running out of bytes before a zero
    // length makes the list invalid.
    while (size - at >= 2) {
        size_t n = lengthAt(p + at);
        if (n == 0)
            return at + 2 == size;
        // Compared with what is left after the length field, so at moves only over bytes that
        // exist.
        if (n > size - at - 2)
            return false;
        at += 2 + n;
    }
    return false;
}

} // namespace navlet
