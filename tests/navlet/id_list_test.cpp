/*
 * Checks item id lists, the byte strings that name a place as a chain of items, and the allocator
 * their memory comes from. The tests build lists from names, then compare the raw bytes or use
 * IdListEqual on a second list built independently. A list that a helper returns belongs to the
 * caller, so it goes straight into a List, which frees it with TaskMemFree. The validity test
 * works on plain byte vectors instead, as such input need not be a proper list. The last test uses
 * the allocator directly and frees its blocks by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "navlet/id_list.h"

namespace {

using namespace navlet;

// Copies the whole list, ending zero included. IdListSize walks the length fields, so the list has
// to be well formed.
std::vector<uint8_t> bytesOf(const ItemIdList* list) {
    const auto* p = reinterpret_cast<const uint8_t*>(list);
    return std::vector<uint8_t>(p, p + IdListSize(list));
}

// Frees with the allocator that made the list; plain delete would not match. unique_ptr skips the
// call for null.
struct Freed {
    void operator()(ItemIdList* list) const { TaskMemFree(list); }
};
using List = std::unique_ptr<ItemIdList, Freed>;

TEST(IdList, ByteFormIsLengthPrefixedItemsEndedByZero) {
    List list(IdListFromNames({"/home/ann", "a b"}));
    ASSERT_TRUE(list);
    // Each length counts the name only, not its own two bytes, and has the low byte first. The
    // total is 2 + 9 + 2 + 3 + 2 = 18 bytes.
    const std::vector<uint8_t> expected = {9,   0,   '/', 'h', 'o', 'm', 'e', '/', 'a',
                                           'n', 'n', 3,   0,   'a', ' ', 'b', 0,   0};
    EXPECT_EQ(bytesOf(list.get()), expected);
    EXPECT_EQ(IdListCount(list.get()), 2u);
    EXPECT_EQ(IdListItemName(list.get(), 1), "a b");
    EXPECT_EQ(IdListItemName(list.get(), 2), "");

    // A long name carries its length in both bytes.
    const std::string longName(300, 'n');
    List one(IdListFromName(longName));
    ASSERT_TRUE(one);
    // 300 is 1 * 256 + 44, so the bytes are 44 and 1.
    EXPECT_EQ(bytesOf(one.get())[0], 300 & 0xFF);
    EXPECT_EQ(bytesOf(one.get())[1], 300 >> 8);
    EXPECT_EQ(IdListSize(one.get()), 2u + 300u + 2u);
    EXPECT_EQ(IdListItemName(one.get(), 0), longName);
}

TEST(IdList, NamesKeepEveryByteButRefuseEmptyAndOversized) {
    // The length is passed along so that the text is taken as raw bytes: eight up to the e, then
    // two that are not UTF-8.
    const std::string odd("new\nline\xff\xfe", 10);
    List list(IdListFromName(odd));
    ASSERT_TRUE(list);
    EXPECT_EQ(IdListItemName(list.get(), 0), odd);

    // A length of zero marks the end of a list, so an empty name cannot be stored as an item.
    EXPECT_EQ(IdListFromName(""), nullptr);
    EXPECT_EQ(IdListFromName(std::string(kMaxItemBytes + 1, 'x')), nullptr);
    // One bad name refuses the whole list; no shortened list comes back.
    EXPECT_EQ(IdListFromNames({"a", ""}), nullptr);
    List largest(IdListFromName(std::string(kMaxItemBytes, 'x')));
    EXPECT_TRUE(largest);
}

TEST(IdList, ParentLastAndCombineTakeListsApartAndTogether) {
    List list(IdListFromNames({"/", "usr", "share"}));
    List parent(IdListParent(list.get()));
    List expectedParent(IdListFromNames({"/", "usr"}));
    EXPECT_TRUE(IdListEqual(parent.get(), expectedParent.get()));

    // The result of IdListLast is not ours to free, as the tail is part of the list. The copy is,
    // so only the copy goes into a List.
    List last(IdListCopy(IdListLast(list.get())));
    List expectedLast(IdListFromName("share"));
    EXPECT_TRUE(IdListEqual(last.get(), expectedLast.get()));

    List joined(IdListCombine(parent.get(), last.get()));
    EXPECT_TRUE(IdListEqual(joined.get(), list.get()));

    // The empty list: its own parent, its last item is the ending zero, and
    // it adds nothing when combined.
    List empty(IdListEmpty());
    EXPECT_EQ(IdListSize(empty.get()), 2u);
    List emptyParent(IdListParent(empty.get()));
    EXPECT_TRUE(IdListEqual(emptyParent.get(), empty.get()));
    EXPECT_EQ(IdListCount(IdListLast(empty.get())), 0u);
    List same(IdListCombine(list.get(), empty.get()));
    EXPECT_TRUE(IdListEqual(same.get(), list.get()));
    // Null as the first part counts as nothing, and the result is still a new list to free.
    List alsoSame(IdListCombine(nullptr, list.get()));
    EXPECT_TRUE(IdListEqual(alsoSame.get(), list.get()));
}

TEST(IdList, EqualityIsOverTheWholeList) {
    List a(IdListFromNames({"/", "ab"}));
    List b(IdListFromNames({"/", "ab"}));
    List prefix(IdListFromNames({"/"}));
    List longer(IdListFromNames({"/", "ab", "c"}));
    // Names are compared byte by byte, so the case of a letter matters.
    List otherCase(IdListFromNames({"/", "aB"}));
    List empty(IdListEmpty());
    EXPECT_TRUE(IdListEqual(a.get(), b.get()));
    EXPECT_FALSE(IdListEqual(a.get(), prefix.get()));
    EXPECT_FALSE(IdListEqual(a.get(), longer.get()));
    EXPECT_FALSE(IdListEqual(a.get(), otherCase.get()));
    // An empty list is a real list of two bytes and differs from having none.
    EXPECT_FALSE(IdListEqual(empty.get(), nullptr));
    EXPECT_TRUE(IdListEqual(nullptr, nullptr));
}

TEST(IdList, ValidityCheckOfOutsideBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool valid;
    };
    const Case cases[] = {
        {"empty list", {0, 0}, true},
        {"one item", {1, 0, 'a', 0, 0}, true},
        {"no bytes", {}, false},
        {"one byte", {0}, false},
        {"no ending zero", {1, 0, 'a'}, false},
        {"length past the end", {5, 0, 'a', 0, 0}, false},
        {"bytes after the end", {0, 0, 7}, false},
        {"ending zero cut short", {1, 0, 'a', 0}, false},
    };
    // The list must fill the given size exactly. In the case of a length past the end, 5 is
    // claimed but only 3 bytes follow.
    for (const Case& c : cases)
        EXPECT_EQ(IdListIsValid(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
    EXPECT_FALSE(IdListIsValid(nullptr, 2));
}

TEST(TaskAllocator, KnowsItsBlocksAndTheirSizes) {
    IMalloc* allocator = GetTaskAllocator();
    void* block = allocator->Alloc(40);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocator->GetSize(block), 40u);
    EXPECT_EQ(allocator->DidAlloc(block), 1);
    // Null gets an answer of its own, neither yes nor no.
    EXPECT_EQ(allocator->DidAlloc(nullptr), -1);
    std::memset(block, 0xAB, 40);
    void* grown = allocator->Realloc(block, 4000);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(allocator->GetSize(grown), 4000u);
    // The last byte of the old block must survive the growth. After Realloc only the new pointer
    // may be used.
    EXPECT_EQ(static_cast<uint8_t*>(grown)[39], 0xAB);
    // Lists the helpers make are the allocator's and free with it.
    ItemIdList* list = IdListFromName("x");
    EXPECT_EQ(allocator->DidAlloc(list), 1);
    allocator->Free(list);
    allocator->Free(grown);
    allocator->Free(nullptr);
    // A size that cannot be met gives null; adding room for bookkeeping must not wrap it round to
    // a small block.
    EXPECT_EQ(allocator->Alloc(SIZE_MAX), nullptr);
    allocator->Release();
}

} // namespace
