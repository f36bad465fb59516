// The embedded pictures: every picture decodes at both sizes, the alpha blend
// onto the button colour, the message of a missing picture, and the toolbars
// cut from the strips.
#include <QAction>
#include <QMenu>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <array>
#include <memory>

#include "offscreen_main.h"
#include "plakora/print/strings.h"
#include "plakora/resources/pictures.h"
#include "plakora/resources/toolbar_builder.h"
#include "platform/message_box.h"
#include "tavix/tavix.h"

using namespace plakora;

namespace {

// A picture built by hand: `pixels` R, G, B, A from the top row down.
Picture rgbaPicture(int width, int height, const std::vector<uint8_t>& topDown) {
    // Picture keeps its rows from the bottom up, so the caller's top row has to end up last in the
    // buffer. With a height of 2, row 0 goes to row 1 and row 1 to row 0. The rows need no padding
    // because four bytes per pixel are always a multiple of four.
    Picture p;
    p.type = PictureType::Psd;
    p.header.biWidth = width;
    p.header.biHeight = height;
    p.header.biBitCount = 32;
    p.stride = static_cast<size_t>(width) * 4;
    p.pixels.resize(p.stride * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // copy_n checks no bounds: topDown must hold width * height * 4 bytes.
        std::copy_n(topDown.begin() + static_cast<long>(p.stride) * y, p.stride,
                    p.pixels.begin() + static_cast<long>(p.stride) * (height - 1 - y));
    }
    return p;
}

// Coordinates are device pixels, so at a ratio of 2 they run twice as far as the logical size.
// Every call converts the whole pixmap, which is fine for a few samples; loops take the image once
// instead.
QRgb pixelAt(const QPixmap& pixmap, int x, int y) { return pixmap.toImage().pixel(x, y); }

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT
private slots:
    // Supplies the rows for the next slot, which Qt Test runs once per row.
    void everyPictureDecodesAtBothSizes_data();
    void everyPictureDecodesAtBothSizes();
    void missingPicturesFail();
    void blendFollowsAlpha();
    void blendedStripShowsTheButtonColourWhereTransparent();
    void jpegPixmapTakesTheScreensScale();
    void plainBitmapsLoseTheirMaskColour();
    void tipBandComesAtTheScreensScale();
    void toolbarHasTheButtonsInOrder();
    void toolbarUsesTheWindowsOwnActions();
    void dropDownGivesTheButtonAMenu();
    void textButtonImageHoldsPictureAndText();
};

void PicturesTest::everyPictureDecodesAtBothSizes_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("psd");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Sizes are those at scale 1; the test multiplies them by the scale it loads.
    QTest::newRow("watermark") << 168 << false << 164 << 314;
    QTest::newRow("step 1") << 176 << false << 480 << 64;
    QTest::newRow("step 2") << 177 << false << 480 << 64;
    QTest::newRow("splash") << 178 << false << 400 << 240;
    // Strips are written as cells times cell width. The 8 cells here match the 8 commands of the
    // layout toolbar test once its 3 separators are taken out, and the browser strip's 5 cells
    // match the 5 commands of the drop-down test.
    QTest::newRow("layout toolbar") << 198 << true << 8 * 24 << 24;
    QTest::newRow("browser toolbar") << 199 << true << 5 * 16 << 16;
    QTest::newRow("set") << 201 << true << 24 << 24;
    QTest::newRow("add and remove") << 202 << true << 2 * 16 << 16;
    QTest::newRow("view") << 203 << true << 16 << 16;
    QTest::newRow("enhance") << 208 << true << 16 << 16;
}

void PicturesTest::everyPictureDecodesAtBothSizes() {
    QFETCH(int, id);
    QFETCH(bool, psd);
    QFETCH(int, width);
    QFETCH(int, height);
    for (const int scale : {1, 2}) {
        // A fresh Picture for each scale, so nothing from the first load can satisfy the checks of
        // the second.
        Picture p;
        QVERIFY(LoadPicture(id, psd ? PictureType::Psd : PictureType::Jpeg, p, scale));
        QCOMPARE(p.width(), width * scale);
        QCOMPARE(p.height(), height * scale);
        QCOMPARE(p.bitsPerPixel(), psd ? 32 : 24);
        // The buffer must be exactly stride times height, because rows are addressed by multiples
        // of the stride.
        QCOMPARE(p.pixels.size(), p.stride * static_cast<size_t>(p.height()));
        if (psd) {
            // Toolbar pictures have see-through corners and opaque middles.
            QCOMPARE(p.pixels[3], uint8_t{0});
            bool opaque = false;
            // Starting at 3 and stepping by 4 visits the alpha bytes alone.
            for (size_t i = 3; i < p.pixels.size(); i += 4) {
                opaque = opaque || p.pixels[i] == 255;
            }
            QVERIFY(opaque);
        }
    }
}

void PicturesTest::missingPicturesFail() {
    Picture p;
    QVERIFY(!LoadPicture(4242, PictureType::Jpeg, p));
    QVERIFY(!LoadPicture(198, PictureType::Jpeg, p)); // a PSD is no JPEG resource
    QVERIFY(p.pixels.empty());

    platform::MessageRecorder recorder;
    // Starts as a real 4 x 4 pixmap, so isNull() below proves that a failed load clears what the
    // caller passed in.
    QPixmap bitmap(4, 4);
    QVERIFY(!PictureToBitmap(4242, bitmap));
    QVERIFY(bitmap.isNull());
    // Exactly one message is expected, and its text must be the string table's entry 114
    // unchanged.
    QCOMPARE(recorder.ids(), std::vector<int>{114});
    QCOMPARE(QString::fromStdString(recorder.messages()[0].text),
             QString::fromUtf8(plakora::loadString(114)));
}

void PicturesTest::blendFollowsAlpha() {
    // Opaque red, transparent green, half-covering blue, a quarter of white.
    const Picture p =
        rgbaPicture(2, 2, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 255, 255, 255, 64});
    const QColor face(100, 150, 200);
    const QImage out = blendPicture(p, face);
    QCOMPARE(out.size(), QSize(2, 2));
    QCOMPARE(out.pixel(0, 0), qRgb(255, 0, 0));
    // With an alpha of 0 the green must leave no trace: the result is the face colour exactly.
    QCOMPARE(out.pixel(1, 0), face.rgb());
    // c * a / 255 + face * (1 - a / 255), truncated.
    QCOMPARE(out.pixel(0, 1),
             qRgb(100 * 127 / 255, 150 * 127 / 255, (255 * 128 + 200 * 127) / 255));
    // The quarter of white works the same way: 35420 / 255 = 138.9 gives 138 for red, and the
    // other two come to 176 and 213.
    QCOMPARE(out.pixel(1, 1), qRgb((255 * 64 + 100 * 191) / 255, (255 * 64 + 150 * 191) / 255,
                                   (255 * 64 + 200 * 191) / 255));
}

void PicturesTest::blendedStripShowsTheButtonColourWhereTransparent() {
    QWidget window;
    QPalette palette = window.palette();
    // A strong green that a default palette is unlikely to use, so a match shows the colour was
    // taken from this window.
    palette.setColor(QPalette::Button, QColor(10, 200, 30));
    window.setPalette(palette);
    Picture raw;
    // The unblended picture serves as the reference. It must have the same scale as the blended
    // one, since both are compared at the same x and y.
    QVERIFY(LoadPicture(198, PictureType::Psd, raw));
    QPixmap bitmap;
    QVERIFY(BlendedBitmap(&window, 198, bitmap, 1));
    QCOMPARE(bitmap.size(), QSize(192, 24));
    QCOMPARE(pixelAt(bitmap, 0, 0), qRgb(10, 200, 30));
    // Where the picture is opaque it shows its own colour.
    const QImage image = bitmap.toImage();
    int own = 0;
    for (int y = 0; y < raw.height(); ++y) {
        // Row y counted from the top is row height - 1 - y in the buffer, which starts at the
        // bottom.
        const uint8_t* row =
            raw.pixels.data() + raw.stride * static_cast<size_t>(raw.height() - 1 - y);
        for (int x = 0; x < raw.width(); ++x) {
            // Fully covered pixels alone can be compared directly; any lower alpha would have the
            // button colour mixed in.
            if (row[4 * x + 3] == 255) {
                QCOMPARE(image.pixel(x, y), qRgb(row[4 * x], row[4 * x + 1], row[4 * x + 2]));
                ++own;
            }
        }
    }
    // Without this count, a picture with no opaque pixels would pass the loop unchecked.
    QVERIFY(own > 100);
}

void PicturesTest::jpegPixmapTakesTheScreensScale() {
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap bitmap;
        QVERIFY(PictureToBitmap(kPicSplash, bitmap, ratio));
        QCOMPARE(bitmap.devicePixelRatio(), ratio);
        // The device-independent size is the pixel size divided by the ratio. At 2.0 the check
        // therefore passes only for 800 x 480 pixels, not for a 400 x 240 picture merely marked as
        // 2.
        QCOMPARE(bitmap.deviceIndependentSize().toSize(), QSize(400, 240));
    }
    // Top-down and B, G, R read right: the splash is dark blue at the top.
    QPixmap splash;
    QVERIFY(PictureToBitmap(kPicSplash, splash, 1));
    const QColor top = QColor::fromRgb(pixelAt(splash, 5, 2));
    // Swapped red and blue would fail here. A picture turned upside down would put the lighter end
    // on top and fail the comparison with the bottom below.
    QVERIFY2(top.blue() > top.red() + 40 && top.blue() > 80, qPrintable(top.name()));
    const QColor bottom = QColor::fromRgb(pixelAt(splash, 5, 237));
    QVERIFY(bottom.lightness() > top.lightness());
}

void PicturesTest::plainBitmapsLoseTheirMaskColour() {
    for (const int id : {195, 196}) {
        for (const int scale : {1, 2}) {
            const QImage image = loadPlainBitmap(id, qRgb(255, 0, 255), scale);
            QCOMPARE(image.size(), QSize(16, 16) * scale);
            // The corner carries the mask colour and must become transparent, while the middle of
            // the arrow stays opaque. Coordinates are multiplied by the scale to reach the same
            // spot in the larger picture.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(image.pixel(8 * scale, 8 * scale)), 255);
        }
    }
    // The previous-page arrow points left: its tip is left of the next one's.
    const QImage previous = loadPlainBitmap(195, qRgb(255, 0, 255));
    const QImage next = loadPlainBitmap(196, qRgb(255, 0, 255));
    // Looks along row 8, near the middle of the 16 rows where the tip lies, and gives -1 when that
    // row is fully transparent.
    auto leftmost = [](const QImage& image) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, 8)) != 0) {
                return x;
            }
        }
        return -1;
    };
    auto columnHeight = [](const QImage& image, int x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            n += qAlpha(image.pixel(x, y)) != 0;
        }
        return n;
    };
    const int l = leftmost(previous);
    // Checked first because columnHeight() would otherwise be asked for column -1.
    QVERIFY(l >= 0);
    // At the tip the arrow has fewer visible pixels in its column than further in at column 10.
    // For the next-page arrow the relation is reversed: its leftmost column is the taller one.
    QVERIFY(columnHeight(previous, l) < columnHeight(previous, 10));
    QVERIFY(columnHeight(next, 10) < columnHeight(next, leftmost(next)));
    QVERIFY(loadPlainBitmap(4242, 0).isNull());
}

void PicturesTest::tipBandComesAtTheScreensScale() {
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap band;
        QVERIFY(PlainBitmap(kBmpTipBand, band, ratio));
        QCOMPARE(band.devicePixelRatio(), ratio);
        QCOMPARE(band.deviceIndependentSize().toSize(), QSize(160, 48));
        // It fades out to the frame's white at the right.
        QCOMPARE(pixelAt(band, band.width() - 1, band.height() / 2), qRgb(255, 255, 255));
    }
    // Begins as a non-null pixmap to show that the failed call empties it.
    QPixmap missing(3, 3);
    QVERIFY(!PlainBitmap(4242, missing));
    QVERIFY(missing.isNull());
}

void PicturesTest::toolbarHasTheButtonsInOrder() {
    QWidget page;
    const std::array<int, 11> commands = {32789, 32790, 0, 32794, 32792, 1089,
                                          0,     1083,  0, 1068,  1034};
    // A 0 among the commands stands for a separator. The rectangle has no size, so just its
    // position is checked here; the toolbar test with a 40 x 30 rectangle checks the full
    // geometry.
    QToolBar* bar = BuildToolbar(&page, 1100, QRect(10, 20, 0, 0), kPicLayoutToolbar, commands, 0,
                                 24, 24, true);
    QCOMPARE(bar->objectName(), QString("c1100"));
    QCOMPARE(bar->parentWidget(), &page);
    QCOMPARE(bar->pos(), QPoint(10, 20));
    QCOMPARE(bar->iconSize(), QSize(24, 24));
    const QList<QAction*> actions = bar->actions();
    QCOMPARE(actions.size(), 11);
    QPixmap blended;
    // Blended for the same page and at scale 1, so its cells can be compared pixel by pixel with
    // the buttons' icons.
    QVERIFY(BlendedBitmap(&page, kPicLayoutToolbar, blended, 1));
    const QImage strip = blended.toImage();
    // Counts cells of the strip and moves on for real buttons alone. The entry at i = 3 follows a
    // separator, so it uses cell 2, which starts at x = 48.
    int image = 0;
    // Runs parallel to the commands; the empty entries fall on separators and are skipped before
    // being read.
    const char* tips[] = {"Rotate image 90 degrees CCW",
                          "Rotate image 90 degrees CW",
                          "",
                          "Set portrait mode",
                          "Set landscape mode",
                          "Synchronize current image scale with others",
                          "",
                          "Auto arrange images",
                          "",
                          "Printer properties",
                          "Preferences"};
    for (int i = 0; i < 11; ++i) {
        QAction* a = actions[i];
        if (commands[static_cast<size_t>(i)] == 0) {
            QVERIFY(a->isSeparator());
            continue;
        }
        QCOMPARE(a->objectName(), QString("a%1").arg(commands[static_cast<size_t>(i)]));
        QCOMPARE(a->toolTip(), QString(tips[i]));
        QVERIFY(a->statusTip().isEmpty()); // these strings have no prompt
        // Both sizes of every picture, and different pictures for different buttons.
        QCOMPARE(a->icon().pixmap(QSize(24, 24), 1.0).devicePixelRatio(), 1.0);
        QCOMPARE(a->icon().pixmap(QSize(24, 24), 2.0).size(), QSize(48, 48));
        // Each button shows its own cell of the strip: separators take none.
        const QImage icon = a->icon().pixmap(QSize(24, 24), 1.0).toImage();
        const QImage cell = strip.copy(image * 24, 0, 24, 24);
        int same = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                // The icon keeps its transparency while the strip is already blended onto the
                // button colour, so the two agree for certain only where the icon is opaque.
                if (qAlpha(icon.pixel(x, y)) == 255) {
                    QCOMPARE(icon.pixel(x, y), cell.pixel(x, y));
                    ++same;
                }
            }
        }
        // Makes sure the comparison above covered a real part of the picture.
        QVERIFY(same > 50);
        ++image;
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        QVERIFY(button && button->autoRaise());
        // Clicking a toolbar button must not take the focus away from the control the user is
        // working in.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    // Transparent around the picture, so a raised button's own face shows.
    const QImage first = actions[0]->icon().pixmap(QSize(24, 24), 1.0).toImage();
    QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(first.pixel(12, 16)), 255);
}

void PicturesTest::toolbarUsesTheWindowsOwnActions() {
    QWidget page;
    auto* previous = new QAction(QStringLiteral("Previous page"), &page);
    // The toolbar looks for an action named "a" plus the command id among the window's own. The
    // name must be set before the toolbar is built, or a second action would be made for the same
    // command.
    previous->setObjectName(QStringLiteral("a32804"));
    const int commands[] = {32804};
    QToolBar* bar = BuildToolbar(&page, 1101, QRect(0, 0, 40, 30), kBmpPreviousPage, commands,
                                 qRgb(255, 0, 255), 16, 16, false);
    QCOMPARE(bar->actions().size(), 1);
    QCOMPARE(bar->actions()[0], previous);
    QCOMPARE(previous->text(), QString("Previous page"));
    QCOMPARE(bar->geometry(), QRect(0, 0, 40, 30));

    // Without a window the toolbar makes its own actions.
    std::unique_ptr<QToolBar> alone(BuildToolbar(nullptr, 1102, QRect(), kBmpNextPage, commands,
                                                 qRgb(255, 0, 255), 16, 16, false));
    QCOMPARE(alone->actions().size(), 1);
    QCOMPARE(alone->actions()[0]->parent(), alone.get());
    // The icon is read from the window's action, which shows that the toolbar gave its picture to
    // the existing action instead of a copy.
    const QImage icon = previous->icon().pixmap(QSize(16, 16), 1.0).toImage();
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(8, 8)), 255);
}

void PicturesTest::dropDownGivesTheButtonAMenu() {
    QWidget page;
    const int commands[] = {32771, 32772, 32773, 32774, 32775};
    QToolBar* bar =
        BuildToolbar(&page, 59500, QRect(), kPicBrowserToolbar, commands, 0, 16, 16, true);
    QCOMPARE(bar->actions()[3]->toolTip(), QString("Toggle views"));
    QCOMPARE(bar->actions()[0]->toolTip(), QString("Up"));
    QCOMPARE(bar->actions()[0]->statusTip(), QString("Go to parent folder"));
    QMenu views;
    // A menu passed in is used as it is; without one, as for 32771 below, the function supplies a
    // menu itself. A command that isn't on the toolbar gives a null button.
    QToolButton* button = AddDropDown(bar, 32774, &views);
    QVERIFY(button);
    QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(button->menu(), &views);
    QToolButton* own = AddDropDown(bar, 32771);
    QVERIFY(own && own->menu());
    QVERIFY(!AddDropDown(bar, 4242));
    auto* plain = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions()[1]));
    // DelayedPopup is Qt's default, so this button shows that the neighbours of a drop-down are
    // left alone.
    QCOMPARE(plain->popupMode(), QToolButton::DelayedPopup);
    QVERIFY(!plain->menu());
}

void PicturesTest::textButtonImageHoldsPictureAndText() {
    QWidget page;
    QPalette palette = page.palette();
    palette.setColor(QPalette::Button, QColor(200, 210, 220));
    page.setPalette(palette);
    QPixmap bitmap;
    // The 21 is where the text begins, counted from the left edge. The width adds 2 more pixels
    // after the text, which makes the 23 below; the height never falls under the picture's 16.
    const QSize size = TextButtonImage(&page, kPicEnhance, QStringLiteral("enhance"), 21, bitmap);
    const QFontMetrics metrics(page.font());
    QCOMPARE(size.width(), metrics.horizontalAdvance(QStringLiteral("enhance")) + 23);
    QCOMPARE(size.height(), std::max(metrics.height() + 2, 16));
    QCOMPARE(bitmap.deviceIndependentSize().toSize(), size);
    const QImage image = bitmap.toImage();
    QCOMPARE(image.pixel(0, 0), qRgb(200, 210, 220));
    // The wand's dark stroke in the picture, black text after the offset and
    // nothing drawn between them.
    int dark = 0, text = 0, between = 0;
    // The picture fills columns 0 to 15 and the text starts at 21. Columns 16 and 20 are left out
    // of the gap count, so dark pixels right at either border don't fail the test.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool black = qGray(image.pixel(x, y)) < 80;
            dark += black && x < 16;
            text += black && x >= 21;
            between += black && x >= 17 && x < 20;
        }
    }
    QVERIFY(dark > 5);
    QVERIFY(text > 20);
    QCOMPARE(between, 0);
}

QUORVELLE_OFFSCREEN_MAIN(PicturesTest, InitDllData())
#include "pictures_test.moc"
