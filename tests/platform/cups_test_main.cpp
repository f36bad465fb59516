// The main of the end-to-end print tests: a private print server is chosen
// before anything talks to one, since libcups and Qt's print support keep
// the first server they find. The tests start it (and skip when it cannot run).
#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "cups_server.h"
#include "cups_test_server.h"

namespace {
testing_support::CupsServer* server = nullptr;
}

testing_support::CupsServer& cupsTestServer() { return *server; }

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    testing_support::CupsServer cups;
    cups.exportToEnvironment();
    server = &cups;
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    cups.stop();
    return result;
}
