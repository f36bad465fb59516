/*
 * Checks that settings written through platform::Profile can be read back, and what is answered
 * when they cannot. The fixture points XDG_CONFIG_HOME at a temporary folder before a test body
 * runs, and a profile's ini file is placed by that variable and the profile's name. Writes report
 * success as a bool, while reads can take a fallback for an entry that is absent or no number.
 */
#include "platform/profile.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Every test gets its own XDG_CONFIG_HOME, so nothing reaches the real home.
class ProfileTest : public ::testing::Test {
protected:
    // GoogleTest builds the fixture, and dir with it, before it calls SetUp, so the path is ready
    // here; the 1 replaces a value already set.
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    testing_support::TempDir dir;
};

TEST_F(ProfileTest, ValuesSurviveANewProfileInTheConfigFolder) {
    {
        platform::Profile profile("Quorvelle Plakora v2.0 Pro");
        EXPECT_TRUE(profile.writeInt("Settings", "images per page", 4));
        EXPECT_TRUE(profile.writeString("Settings", "initial dir",
                                        QString::fromUtf8("/home/ana/Fotos 2026/é")));
        EXPECT_EQ(profile.filePath(),
                  QString::fromStdString(dir.path()) + "/Quorvelle/Quorvelle Plakora v2.0 Pro.ini");
    }
    platform::Profile again("Quorvelle Plakora v2.0 Pro");
    // The fallback 1 differs from the stored 4, so a lost entry cannot pass.
    EXPECT_EQ(again.getInt("Settings", "images per page", 1), 4);
    EXPECT_EQ(again.getString("Settings", "initial dir"),
              QString::fromUtf8("/home/ana/Fotos 2026/é"));
    EXPECT_TRUE(QFile::exists(again.filePath()));
}

TEST_F(ProfileTest, AbsentOrMalformedEntriesGiveTheDefault) {
    platform::Profile profile("Velmora");
    EXPECT_EQ(profile.getInt("Settings", "missing", 7), 7);
    EXPECT_EQ(profile.getString("Settings", "missing", "none"), "none");
    ASSERT_TRUE(profile.writeString("Settings", "quality", "high"));
    EXPECT_EQ(profile.getInt("Settings", "quality", 80), 80);
    ASSERT_TRUE(profile.writeInt("Settings", "negative", -12));
    EXPECT_EQ(profile.getInt("Settings", "negative", 0), -12);
    // Sections keep their entries apart.
    ASSERT_TRUE(profile.writeInt("Other", "negative", 3));
    EXPECT_EQ(profile.getInt("Settings", "negative", 0), -12);
}

TEST_F(ProfileTest, AWriteThatCannotReachTheDiskAnswersFalse) {
    // A plain file where the settings folder should be: nothing can be created under it.
    ASSERT_TRUE(testing_support::writeFile(dir.file("Quorvelle"), {'x'}));
    // This profile's file belongs under Quorvelle too, so the plain file of that name blocks it.
    platform::Profile profile("Velmora");
    EXPECT_FALSE(profile.writeInt("Settings", "zoom", 2));
}

} // namespace
