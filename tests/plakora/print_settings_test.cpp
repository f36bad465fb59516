// Preferences: what is read when nothing is stored, how values are stored and
// read back, and the preferences dialog's rules for what the user typed.
#include <gtest/gtest.h>

#include <QSettings>
#include <cstdlib>

#include "plakora/print/print_settings.h"
#include "plakora/print/strings.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "test_support.h"

namespace plakora {
namespace {

// Google Test builds a new fixture for every test, so each one gets its own TempDir and starts
// with nothing stored. The PrintSettings and Profile calls in these tests find their file through
// XDG_CONFIG_HOME, which is why the folder has to be set before the test body runs.
class PrintSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    // The store is keyed by this name. Values written through a Profile opened with it are the
    // ones load() picks up, so tests can plant or inspect them without going through save().
    QString appName() const { return QString::fromUtf8(loadString(kStrAppName)); }
    testing_support::TempDir dir;
};

TEST_F(PrintSettingsTest, NothingStoredGivesTheDefaultsAndATenthOfAnInchBorder) {
    // A default-constructed object is not the same as the defaults: flags are 0, the border is 0
    // and resizeType is 1. load() on an empty store has to turn these into 1, 0.10 and 2, so the
    // checks below can't pass on untouched members.
    const PrintSettings before;
    EXPECT_EQ(before.optimizeSize + before.allowRotation + before.useAutoArranger, 0);
    EXPECT_EQ(before.imagesPerPage, 4);
    EXPECT_EQ(before.border, 0);
    EXPECT_EQ(before.quality, 80);
    EXPECT_EQ(before.resizeType, 1);

    PrintSettings s;
    s.load();
    EXPECT_EQ(s.optimizeSize, 1);
    EXPECT_EQ(s.currentPageOnly, 0);
    EXPECT_EQ(s.allowRotation, 1);
    EXPECT_EQ(s.useAutoArranger, 1);
    EXPECT_EQ(s.useDefaultImagesPerPage, 1);
    EXPECT_EQ(s.imagesPerPage, 4);
    EXPECT_DOUBLE_EQ(s.border, 0.10);
    EXPECT_EQ(s.borderUnit, 1);
    EXPECT_EQ(s.quality, 80);
    EXPECT_EQ(s.resizeType, 2);

    // The border is kept in inches and becomes dots through the printer's resolution: 0.10 * 600 =
    // 60. Going back, 60 dots read "0.10" with two decimals, while a whole inch of 600 dots reads
    // "1" without any.
    const PrinterMetrics at600 = PrinterMetrics::forPrinter(600, 600, 4800, 6600);
    EXPECT_DOUBLE_EQ(s.borderDots(at600), 60.0);
    EXPECT_EQ(showBorder(s.borderDots(at600), Unit::Inches, at600), "0.10");
    EXPECT_EQ(showBorder(600, Unit::Inches, at600), "1");
}

TEST_F(PrintSettingsTest, FlagsCountOnlyWhenStoredAsOne) {
    {
        // The inner block destroys this Profile before load() runs, so the settings are read back
        // with the writer already gone.
        platform::Profile p(appName());
        // 2 is a valid number but not 1, so the flag must read as 0 instead of falling back to its
        // default of 1. The 1 stored for the current page below differs from that flag's default
        // of 0, which proves the stored value was used.
        p.writeInt(QString(), "allow rotation", 2);
        p.writeInt(QString(), "optimize size", 0);
        p.writeInt(QString(), "arrange current page only", 1);
        p.writeString(QString(), "use autoarranger", "yes");
    }
    PrintSettings s;
    s.load();
    EXPECT_EQ(s.allowRotation, 0);
    EXPECT_EQ(s.optimizeSize, 0);
    EXPECT_EQ(s.currentPageOnly, 1);
    EXPECT_EQ(s.useAutoArranger, 1) << "a value that is not a number counts as absent";
}

TEST_F(PrintSettingsTest, EveryValueComesBackAndTheBorderIsStoredInHundredths) {
    // Each field is then moved away from its default, so a value that save() dropped would come
    // back as the default and fail below. The -3 also shows that a negative image count is stored
    // without being clamped.
    PrintSettings s = PrintSettings::defaults();
    s.optimizeSize = 0;
    s.currentPageOnly = 1;
    s.allowRotation = 0;
    s.useAutoArranger = 0;
    s.useDefaultImagesPerPage = 0;
    s.imagesPerPage = -3;
    s.borderUnit = 2;
    s.quality = 1;
    s.resizeType = 0;
    // One centimetre typed at 300 dpi.
    const PrinterMetrics at300 = PrinterMetrics::forPrinter(300, 300, 2400, 3300);
    // One centimetre is 300 / 2.54 = 118.11 dots, and dividing by 300 gives 0.3937 inches. The
    // fraction of a dot must survive: a border rounded to 118 dots would be 0.3933 and miss the
    // tolerance.
    s.setBorderDots(typedBorderDots("1", Unit::Cm, at300), at300);
    EXPECT_NEAR(s.border, 1 / 2.54, 1e-12);
    ASSERT_TRUE(s.save());

    // The file is read with plain QSettings to check the stored form itself, which load() would
    // hide. 0.3937 inches is 39.37 hundredths, stored as the whole number 39.
    const QSettings ini(platform::Profile(appName()).filePath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("border size").toInt(), 39);
    EXPECT_EQ(ini.value("quality").toInt(), 1);

    PrintSettings back;
    back.load();
    EXPECT_EQ(back.optimizeSize, 0);
    EXPECT_EQ(back.currentPageOnly, 1);
    EXPECT_EQ(back.allowRotation, 0);
    EXPECT_EQ(back.useAutoArranger, 0);
    EXPECT_EQ(back.useDefaultImagesPerPage, 0);
    EXPECT_EQ(back.imagesPerPage, -3);
    // The round trip costs the part below a hundredth of an inch: 39 / 100 gives 0.39, not the
    // 0.3937 held before saving.
    EXPECT_DOUBLE_EQ(back.border, 0.39);
    EXPECT_EQ(back.borderUnit, 2);
    EXPECT_EQ(back.quality, 1);
    EXPECT_EQ(back.resizeType, 0);
}

TEST_F(PrintSettingsTest, SaveReportsASettingsFileThatCannotBeWritten) {
    const std::string blocked = dir.file("blocked");
    ASSERT_TRUE(testing_support::writeFile(blocked, {'x'}));
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1); // a file where the folder should be
    EXPECT_FALSE(PrintSettings::defaults().save());
}

TEST(PreferencesDialog, OkRefusesABorderThatLeavesNoRoomAndTakesTheRestAsTyped) {
    // A page 8 inches wide at 300 dpi; with 16 images the border may be 2 inches.
    const PrinterMetrics m = PrinterMetrics::forPrinter(300, 300, 2400, 3300);
    // Flags left out of this list are false, and accepting the choice writes them too:
    // optimizeSize starts at 1 from the defaults and ends at 0 below. Unit 1 is inches, so the "3"
    // lies above the 2 inch limit.
    PreferencesChoice choice{.allowRotation = true,
                             .resizeType = 1,
                             .borderUnit = 1,
                             .borderText = "3",
                             .imagesPerPageText = "6",
                             .sliderPosition = 0};

    PrintSettings s = PrintSettings::defaults();
    {
        // The recorder collects the messages raised while it lives. Its own block ends it here, so
        // the one used for the accepted case starts empty.
        platform::MessageRecorder messages;
        EXPECT_FALSE(acceptPreferences(choice, m, 16, s));
        ASSERT_EQ(messages.ids(), std::vector<int>{kStrBorderTooLarge});
        EXPECT_EQ(messages.messages()[0].icon, platform::MessageIcon::Information);
        EXPECT_EQ(messages.messages()[0].text,
                  "Entered border size is too large to place all images on single paper sheet");
    }
    // A refusal must leave the settings as they were, including fields whose input was fine: the
    // typed "6" is not taken over either.
    EXPECT_DOUBLE_EQ(s.border, 0.10);
    EXPECT_EQ(s.imagesPerPage, 4);

    choice.borderText = "2.000000000009"; // only ten characters are read: 2.00000000
    platform::MessageRecorder messages;
    // The limit itself is allowed: 2.00000000 inches is 600 dots and passes. Reading the full text
    // would give slightly more than 2 inches and a refusal.
    ASSERT_TRUE(acceptPreferences(choice, m, 16, s));
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_DOUBLE_EQ(s.border, 2.0);
    EXPECT_EQ(s.imagesPerPage, 6);
    EXPECT_EQ(s.quality, 1) << "the slider at 0 counts as quality 1";
    EXPECT_EQ(s.resizeType, 1);
    EXPECT_EQ(s.allowRotation, 1);
    EXPECT_EQ(s.optimizeSize, 0);
}

TEST(PreferencesDialog, LabelsFollowQualityAndBudget) {
    // Budgets are in bytes and count in megabytes of 1,000,000, with the remainder dropped:
    // 25,920,000 gives 25, of which 80 % is 20. With 999,999 bytes there are 0 whole megabytes,
    // and the label still shows 1.
    struct Case {
        int quality;
        uint64_t budget;
        const char* buffer;
    } cases[] = {
        {80, 25920000, "20 Mb"},   // 80 % of 25 whole megabytes
        {100, 128000000, "128 Mb"},
        {1, 25920000, "1 Mb"},     // 0.25 shows as 1
        {50, 999999, "1 Mb"},      // under one megabyte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bufferLabel(c.quality, c.budget), c.buffer) << c.quality << " " << c.budget;
    }
    EXPECT_EQ(qualityLabel(80), "Print quality 80%");
}

} // namespace
} // namespace plakora
