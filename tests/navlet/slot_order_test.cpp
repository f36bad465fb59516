// The interface's operations sit in fixed virtual slots: callers built
// against another copy of the header find them by position.
#include <gtest/gtest.h>

#include <cstring>

#include "navlet/navlet.h"

namespace {

using namespace navlet;

// The slot of a virtual member function: in the Itanium C++ ABI its pointer
// holds 1 plus the slot's byte offset in the virtual table.
template <typename Member>
long slotOf(Member member) {
    // The copy below reads the first ptrdiff_t of the member pointer, which must be at least that
    // large.
    static_assert(sizeof(Member) >= sizeof(ptrdiff_t));
    ptrdiff_t bits = 0;
    std::memcpy(&bits, &member, sizeof bits);
    // With 8-byte pointers, slot 3 is stored as 1 + 3 * 8 = 25, and (25 - 1) / 8 gives 3 again.
    return static_cast<long>((bits - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

TEST(SlotOrder, BrowserPluginHas35SlotsInOrder) {
    // The position in this array is the expected slot. An operation inserted in the middle of the
    // interface shifts those behind it and fails their checks; one added at the end needs a line
    // here and a new count.
    const long slots[] = {
        slotOf(&IBrowserPlugin::WatchFolder),
        slotOf(&IBrowserPlugin::HasFolderChanged),
        slotOf(&IBrowserPlugin::GetDesktopIdList),
        slotOf(&IBrowserPlugin::EnumFolder),
        slotOf(&IBrowserPlugin::FreeIdList),
        slotOf(&IBrowserPlugin::FolderFromIdList),
        slotOf(&IBrowserPlugin::OpenSubfolder),
        slotOf(&IBrowserPlugin::FolderFromPath),
        slotOf(&IBrowserPlugin::GetFolderIdList),
        slotOf(&IBrowserPlugin::CompareFolders),
        slotOf(&IBrowserPlugin::MakeItem),
        slotOf(&IBrowserPlugin::GetFolderIcons),
        slotOf(&IBrowserPlugin::GetIconIndex),
        slotOf(&IBrowserPlugin::GetShellFolder),
        slotOf(&IBrowserPlugin::GetFolderDisplayName),
        slotOf(&IBrowserPlugin::GetFolderPath),
        slotOf(&IBrowserPlugin::GetColumnText),
        slotOf(&IBrowserPlugin::GetItemPath),
        slotOf(&IBrowserPlugin::CompareItems),
        slotOf(&IBrowserPlugin::GetColumns),
        slotOf(&IBrowserPlugin::Search),
        slotOf(&IBrowserPlugin::OpenItemStream),
        slotOf(&IBrowserPlugin::OpenStream),
        slotOf(&IBrowserPlugin::BeginDrag),
        slotOf(&IBrowserPlugin::RenameItem),
        slotOf(&IBrowserPlugin::CopyToClipboard),
        slotOf(&IBrowserPlugin::Paste),
        slotOf(&IBrowserPlugin::CutToClipboard),
        slotOf(&IBrowserPlugin::CopyOrMoveTo),
        slotOf(&IBrowserPlugin::DeleteItems),
        slotOf(&IBrowserPlugin::ShowProperties),
        slotOf(&IBrowserPlugin::ShowContextMenu),
        slotOf(&IBrowserPlugin::OpenItem),
        slotOf(&IBrowserPlugin::DropFiles),
        slotOf(&IBrowserPlugin::Destroy),
    };
    ASSERT_EQ(std::size(slots), 35u);
    for (long i = 0; i < 35; ++i)
        EXPECT_EQ(slots[i], i) << "operation " << i;
}

// The counting operations fill slots 0 to 2, so the first operation an interface adds of its own
// lands in slot 3.
TEST(SlotOrder, ObjectsHaveTheThreeCountingSlots) {
    EXPECT_EQ(slotOf(&Folder::QueryInterface), 0);
    EXPECT_EQ(slotOf(&Folder::AddRef), 1);
    EXPECT_EQ(slotOf(&Item::Release), 2);
    EXPECT_EQ(slotOf(&IMalloc::Alloc), 3);
    EXPECT_EQ(slotOf(&IEnumIdList::Next), 3);
}

TEST(SlotOrder, InterfaceAndObjectsCountReferences) {
    IBrowserPlugin* plugin = GetPluginInterface();
    ASSERT_NE(plugin, nullptr);
    Folder* desktop = nullptr;
    // The folder arrives with one reference that belongs to the caller, which is why AddRef
    // answers 2 next.
    ASSERT_EQ(plugin->FolderFromPath(nullptr, "Desktop", &desktop), S_OK);
    EXPECT_EQ(desktop->AddRef(), 2u);
    EXPECT_EQ(desktop->Release(), 1u);
    // A non-null start value, never dereferenced, shows that a refused query really writes null to
    // the output.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(desktop->QueryInterface(nullptr, &other), E_FAIL);
    EXPECT_EQ(other, nullptr);
    // Objects outlive the interface that made them.
    ReleasePluginInterface(plugin);
    // This gives back the reference from FolderFromPath. Zero means it was the last one, so
    // desktop must not be used after this.
    EXPECT_EQ(desktop->Release(), 0u);
    // Null must be accepted: the fixture's TearDown passes it when SetUp stopped before getting a
    // plug-in.
    ReleasePluginInterface(nullptr);
}

} // namespace
