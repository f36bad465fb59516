// The namespace tests run with a fixed locale and time zone, and with a GUI
// application for the icon theme.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QGuiApplication>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // Ninety minutes east of UTC: local times differ from UTC in hours and
    // minutes both.
    setenv("TZ", "<+0130>-1:30", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
