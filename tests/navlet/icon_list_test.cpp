// Icons of folders and items through the system image list.
#include "navlet/system_image_list.h"
#include "navlet_fixture.h"
#include "platform/icon.h"

namespace {

using namespace navlet;
using navlet_test::Listed;

class Icons : public navlet_test::NavletTest {};

TEST_F(Icons, ItemsOfOneKindShareAnIndexThatNamesATheme_icon) {
    makeDir("home/i");
    makeDir("home/i/sub");
    makeDir("home/i/sub2");
    makeFile("home/i/a.jpg", 10);
    makeFile("home/i/b.jpg", 10);
    makeFile("home/i/notes.txt", 10);
    Ref<Folder> folder = folderAt(home_ + "/i");
    // Returns the image list index of the named item. It starts at -1, which is no valid index, so
    // a call that sets nothing cannot pass for a real icon.
    auto indexOf = [&](const char* name) {
        Listed entry = find(folder.get(), name);
        int32_t index = -1;
        EXPECT_EQ(plugin->GetIconIndex(folder.get(), entry.item.get(), &index), S_OK);
        return index;
    };
    const int32_t sub = indexOf("sub");
    const int32_t jpeg = indexOf("a.jpg");
    EXPECT_EQ(indexOf("sub2"), sub);
    EXPECT_EQ(indexOf("b.jpg"), jpeg);
    EXPECT_NE(indexOf("notes.txt"), jpeg);
    EXPECT_NE(sub, jpeg);

    SystemImageList& list = SystemImageList::instance();
    EXPECT_EQ(list.iconName(sub), "folder");
    // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of
    // the name is left open.
    EXPECT_EQ(list.iconName(jpeg).rfind("image-", 0), 0u) << list.iconName(jpeg);
    EXPECT_EQ(list.iconName(-1), "");
    // Valid indices run from 0 to count() - 1, so count() itself is the first one past the end.
    EXPECT_EQ(list.iconName(list.count()), "");

    int32_t icon = -1, open = -1;
    ASSERT_EQ(plugin->GetFolderIcons(folder.get(), &icon, &open), S_OK);
    // The closed icon of an ordinary folder is the same index that its subfolders get as items.
    EXPECT_EQ(icon, sub);
    EXPECT_EQ(list.iconName(open), "folder-open");
    Ref<Folder> home = folderAt(home_);
    ASSERT_EQ(plugin->GetFolderIcons(home.get(), &icon, &open), S_OK);
    EXPECT_EQ(list.iconName(icon), "user-home");
}

TEST_F(Icons, EveryIndexGivesAPictureEvenWithoutATheme) {
    SystemImageList& list = SystemImageList::instance();
    const int index = list.indexOf("no-theme-has-this-icon");
    // A second request finds the existing entry and does not add another.
    EXPECT_EQ(list.indexOf("no-theme-has-this-icon"), index);
    EXPECT_FALSE(list.icon(index).isNull());
    const QImage image = list.image(index, 32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 32));
    // A size of zero or an unknown index gives a null image instead of a fallback picture.
    EXPECT_TRUE(list.image(index, 0).isNull());
    EXPECT_TRUE(list.image(-1, 32).isNull());

    // The platform's icon has the picture's opaque pixels in colour and the
    // transparent ones in its mask.
    platform::IconHandle icon = list.createIcon(index, 32);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->colour, nullptr);
    EXPECT_EQ(icon->colour->width, 32);
    int opaque = 0, transparent = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The mask has one bit for each pixel, the leftmost in the highest bit: x = 10 is in
            // byte 1, shifted right by 5.
            const bool maskBit = (icon->mask->rowAt(y)[x / 8] >> (7 - x % 8)) & 1;
            // A set bit means transparent. The limit is half opacity, so alpha 127 is masked out
            // and 128 is drawn.
            EXPECT_EQ(maskBit, qAlpha(image.pixel(x, y)) < 128) << x << "," << y;
            (maskBit ? transparent : opaque)++;
        }
    }
    // Both kinds must occur, or the comparison above would prove little.
    EXPECT_GT(opaque, 0);
    EXPECT_GT(transparent, 0);
    // The caller owns the icon from createIcon and has to destroy it.
    platform::destroyIcon(icon);
    EXPECT_EQ(list.createIcon(-1, 32), nullptr);
}

} // namespace
