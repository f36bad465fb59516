// The main of the printer tests: printing through Qt needs a QGuiApplication
// (the offscreen platform here), and no printer of the machine may take part,
// so the print server the clients are sent to is one that does not exist.
#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "test_support.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing_support::TempDir noServer;
    setenv("CUPS_SERVER", noServer.file("no-server.sock").c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
