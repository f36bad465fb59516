// plakora: the print wizard. Started from the desktop, from the file manager's
// menu entry or from the editor, with the images to print on its command line.

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plakora/app/plakora_app.h"
#include "plakora/app/startup_timings.h"

namespace {

constexpr const char* kVersion = "2.0";

void printHelp() {
    std::printf("Usage: plakora [IMAGE... FOLDER/]\n"
                "       plakora \\b LIST-FILE\n"
                "Lays photographs out on printer pages and prints them.\n"
                "\n"
                "  IMAGE... FOLDER/  the images to print, named relative to the folder given\n"
                "                    last (absolute names stand for themselves); the wizard\n"
                "                    opens on its layout step with them\n"
                "  \\b LIST-FILE      the images named one a line in LIST-FILE, which is\n"
                "                    deleted once read\n"
                "  --help            show this help and exit\n"
                "  --version         show the version and exit\n"
                "\n"
                "At most 1000 images are taken. Without images the wizard opens on its first\n"
                "step, where images are chosen.\n");
}

} // namespace

int main(int argc, char** argv) {
    plakora::StartupTimings::markProgramStart();
    // Every argument is looked at before QApplication is built, so help and version need no
    // display. The first match wins wherever it stands: "plakora a.jpg --help" prints the help and
    // opens no window.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("plakora %s (Quorvelle Plakora v2.0 Pro)\n", kVersion);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plakora"));
    QApplication::setDesktopFileName(QStringLiteral("plakora"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("printer")));
    // Set before InitInstance(), so that messages raised while the program starts are shown as Qt
    // boxes too.
    plakora::InstallMessageBoxes();

    // The application removed its own options; the rest are ours.
    std::vector<std::string> params(argv + 1, argv + argc);
    // Must stay below app: locals are destroyed in reverse order, so the wizard and its menu go
    // while QApplication still exists. Building params before app would also leave Qt's own
    // options among the image names.
    plakora::CPlakoraApp plakora(std::move(params));
    // A start that fails skips ExitInstance() below; the destructor makes the same call, so the
    // clean-up still happens.
    if (!plakora.InitInstance()) {
        return 1;
    }
    const int status = plakora.run();
    // Ends everything before main() returns. The destructor's second call finds nothing started
    // and returns at once.
    plakora.ExitInstance();
    return status;
}
