/*
 * Checks how the desktop's places are found, from the parsing of text up to the finished list. The
 * first two tests feed literal user-dirs and mount table text to the parsers and touch no files.
 * The last one uses the fixture's temporary home and changes it step by step, so each expectation
 * builds on the directories, file and variables left by the steps before.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "navlet/places.h"
#include "navlet_fixture.h"

namespace {

using namespace navlet;

TEST(UserDirs, EntriesOfTheFile) {
    // Accepted values are quoted and absolute, or start with $HOME as a whole word, so $HOMEWORK
    // yields nothing. A trailing slash is dropped, escaped quotes are unescaped, and blanks around
    // the key and the equals sign do no harm.
    const std::string text = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                             "XDG_PICTURES_DIR=\"/srv/photos/\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"
                             "XDG_MUSIC_DIR=relative/not/quoted\n"
                             "  XDG_VIDEOS_DIR = \"$HOME/My \\\"Videos\\\"\"\n"
                             "XDG_TEMPLATES_DIR=\"relative\"\n"
                             "XDG_PUBLICSHARE_DIR=\"$HOMEWORK\"\n"
                             "XDG_PICTURES_DIR_OLD=\"/old\"\n";
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG_DESKTOP_DIR", "/home/ann/Schreibtisch"},
        {"XDG_PICTURES_DIR", "/srv/photos"}, // a later key that only starts alike is not it
        {"XDG_DOCUMENTS_DIR", "/home/ann"},
        {"XDG_MUSIC_DIR", ""},
        {"XDG_VIDEOS_DIR", "/home/ann/My \"Videos\""},
        {"XDG_TEMPLATES_DIR", ""},
        {"XDG_PUBLICSHARE_DIR", ""},
        {"XDG_DOWNLOAD_DIR", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userDirFromText(text, c.key, "/home/ann"), c.expected) << c.key;
}

TEST(MountTable, RemovableVolumesUnderMediaOnly) {
    // \040 is octal for 32, a space, so CARD\040ONE becomes "CARD ONE". The repeated sdb1 line
    // must give one entry, /media itself and /mediaX are not below /media/, and a line without
    // fields is passed over.
    const std::string mounts = "/dev/sda1 / ext4 rw 0 0\n"
                               "proc /proc proc rw 0 0\n"
                               "/dev/sdb1 /media/ann/CARD\\040ONE vfat rw 0 0\n"
                               "/dev/sdc1 /run/media/ann/USB vfat rw 0 0\n"
                               "/dev/sdd1 /media vfat rw 0 0\n"
                               "/dev/sde1 /mediaX/stick vfat rw 0 0\n"
                               "/dev/sdb1 /media/ann/CARD\\040ONE vfat rw 0 0\n"
                               "broken-line\n";
    const std::vector<std::string> expected = {"/media/ann/CARD ONE", "/run/media/ann/USB"};
    EXPECT_EQ(removableMountPoints(mounts), expected);
}

class DesktopPlaces : public navlet_test::NavletTest {};

std::vector<std::string> placePaths() {
    std::vector<std::string> paths;
    // Volumes are skipped so that a stick mounted on the test machine cannot upset the exact lists
    // compared below.
    for (const Place& place : desktopPlaces()) {
        if (place.kind != PlaceKind::Volume)
            paths.push_back(place.path);
    }
    return paths;
}

TEST_F(DesktopPlaces, ExistingUserFoldersFromTheFileAndTheEnvironment) {
    // Without user folders: the home and the file system.
    EXPECT_EQ(placePaths(), (std::vector<std::string>{home_, "/"}));

    // The default names count once they exist; Documents is missing.
    makeDir("home/Desktop");
    makeDir("home/Pictures");
    EXPECT_EQ(placePaths(),
              (std::vector<std::string>{home_, home_ + "/Desktop", home_ + "/Pictures", "/"}));

    // The file moves them; one set to the home itself is left out.
    makeDir("home/Bilder");
    makeDir("home/Dokumente");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // desktopPlaces is called.
    std::ofstream(home_ + "/.config/user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    std::vector<Place> places = desktopPlaces();
    // At least four, not exactly four, because volumes are not filtered out here. The fatal check
    // guards the indexing below.
    ASSERT_GE(places.size(), 4u);
    // The desktop entry equals the home and drops out, which moves Pictures up to index 1.
    EXPECT_EQ(places[1].path, home_ + "/Bilder");
    // The shown name follows the directory, while the special name still tells which user folder
    // it is.
    EXPECT_EQ(places[1].shownName, "Bilder");
    EXPECT_EQ(places[1].specialName, "Pictures");
    EXPECT_EQ(places[2].path, home_ + "/Dokumente");
    EXPECT_EQ(places[3].path, "/");

    // The environment overrides the file.
    const std::string elsewhere = makeDir("elsewhere");
    // The file still says Bilder at this point, so finding the other path proves which source
    // wins.
    setEnv("XDG_PICTURES_DIR", elsewhere);
    places = desktopPlaces();
    EXPECT_EQ(places[1].path, elsewhere);
}

} // namespace
