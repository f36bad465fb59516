// main() of a Qt Test program: the offscreen platform, settings in a
// temporary folder of their own, then the test object's slots.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#define QUORVELLE_OFFSCREEN_MAIN(TestObject, Setup)                                                \
    int main(int argc, char** argv) {                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        QTemporaryDir settings;                                                                    \
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());                                 \
        QApplication app(argc, argv);                                                              \
        Setup;                                                                                     \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
