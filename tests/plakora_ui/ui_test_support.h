// What the window tests share: an offscreen application with settings, data
// and runtime folders of its own, photographs of plain colours, and finding
// controls by their names.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "plakora/print/print_settings.h"
#include "platform/profile.h"

namespace uitest {

// Sets the environment before the application exists: offscreen, and every
// per-user folder inside one temporary folder.
inline QTemporaryDir& environment() {
    static QTemporaryDir dir;
    static bool set = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
            qputenv(name, path.toLocal8Bit());
        }
        return true;
    }();
    (void)set;
    return dir;
}

// A photograph of one colour, written as PNG.
inline std::string photo(const QString& name, QColor colour, int w = 600, int h = 400) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    const QString path = environment().filePath(name);
    image.save(path, "PNG");
    return path.toStdString();
}

// The preferences every test starts from; the arranger as asked.
inline void writeSettings(bool arranger, int resizeType = 1) {
    plakora::PrintSettings s = plakora::PrintSettings::defaults();
    s.useAutoArranger = arranger ? 1 : 0;
    s.resizeType = resizeType;
    s.save();
}

template <typename T = QWidget>
T* find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    if (!w) {
        qWarning("no control %s", name);
    }
    return w;
}

} // namespace uitest

#define UITEST_MAIN(TestObject)                                                                    \
    int main(int argc, char** argv) {                                                              \
        uitest::environment();                                                                     \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
