// Draws every picture as the program shows it, the toolbars built by the
// toolbar builder, into one PNG, to look at after changing a drawing:
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 plakora_contact_sheet sheet@2x.png
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>
#include <vector>

#include "plakora/resources/pictures.h"
#include "plakora/resources/toolbar_builder.h"
#include "tavix/tavix.h"

using namespace plakora;

// Returns 0 when the sheet was saved, 1 when saving failed and 2 for a wrong number of arguments.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Checked after the QApplication is made, because that takes Qt's own options out of argc and
    // argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // Comes before the first picture is decoded; the matching shutdown waits until the sheet has
    // been drawn.
    InitDllData();
    QWidget sheet;
    auto* layout = new QVBoxLayout(&sheet);

    struct Bar {
        int picture;
        std::vector<int> commands;
        int size;
        bool alpha;
    };
    // The commands must follow the order of the pictures in their strip, with 0 as a separator
    // that uses up no picture.
    const Bar bars[] = {
        {kPicLayoutToolbar,
         {32789, 32790, 0, 32794, 32792, 1089, 0, 1083, 0, 1068, 1034},
         24,
         true},
        {kPicBrowserToolbar, {32771, 32772, 32773, 32774, 32775}, 16, true},
        {kPicSetButton, {1023}, 24, true},
        {kPicAddRemove, {32776, 32777}, 16, true},
        {kPicViewButton, {32779}, 16, true},
        {kBmpPreviousPage, {32804}, 16, false},
        {kBmpNextPage, {32805}, 16, false},
    };
    int id = 1;
    for (const Bar& b : bars) {
        auto* holder = new QWidget(&sheet);
        // The empty rectangle lets each bar size itself. The mask colour, magenta, matters only
        // for the plain bitmaps.
        QToolBar* bar = BuildToolbar(holder, id++, QRect(), b.picture, b.commands,
                                     b.alpha ? 0 : qRgb(255, 0, 255), b.size, b.size, b.alpha);
        if (b.picture == kPicBrowserToolbar) {
            AddDropDown(bar, 32774);
        }
        if (b.picture == kPicViewButton) {
            AddDropDown(bar, 32779);
        }
        // The bar is not in a layout of its holder, so the holder would otherwise claim no room
        // for it.
        holder->setMinimumSize(bar->sizeHint());
        layout->addWidget(holder);
    }
    QPixmap enhance;
    TextButtonImage(&sheet, kPicEnhance, QStringLiteral("enhance"), 21, enhance);
    auto* enhanceLabel = new QLabel(&sheet);
    enhanceLabel->setPixmap(enhance);
    layout->addWidget(enhanceLabel);

    auto* photos = new QHBoxLayout;
    for (const int picture : {kPicWatermark, kPicStep1, kPicStep2, kPicSplash}) {
        QPixmap pixmap;
        PictureToBitmap(picture, pixmap, sheet.devicePixelRatioF());
        auto* label = new QLabel(&sheet);
        label->setPixmap(pixmap);
        label->setAlignment(Qt::AlignTop);
        photos->addWidget(label);
    }
    layout->addLayout(photos);
    // The sheet is never shown, so it has to be laid out at its full size before it is grabbed.
    sheet.adjustSize();
    // The file format follows from the extension of the name given.
    const bool saved = sheet.grab().save(QString::fromLocal8Bit(argv[1]));
    ShutdownDllData();
    return saved ? 0 : 1;
}
