// velmora: the photo editor. Started with a photograph to open, or by Plakora
// with a batch of images and its window.

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "velmora/ui/velmora_app.h"

namespace {

void printHelp() {
    std::printf("Usage: velmora [IMAGE]\n"
                "       velmora \\w HANDLE \\b LIST-FILE\n"
                "Edits photographs: colours, sharpness, size, crop, rotation and red eyes.\n"
                "\n"
                "  IMAGE            the image to open\n"
                "  \\w HANDLE        the Plakora window told after every save\n"
                "  \\b LIST-FILE     the images to step through, one a line; a hand-off\n"
                "                   list file (qz_...) is deleted once read\n"
                "  --help           show this help and exit\n"
                "  --version        show the version and exit\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("velmora %s\n", QUORVELLE_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("applications-graphics"),
                         QIcon::fromTheme(QStringLiteral("image-x-generic"))));
    velmora::InstallVelmoraMessageBoxes();

    std::vector<std::string> args(argv + 1, argv + argc);
    velmora::CVelmoraApp velmoraApp(std::move(args));
    if (!velmoraApp.InitInstance()) {
        return 1;
    }
    return app.exec();
}
