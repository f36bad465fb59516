/*
 * Builds toolbars from picture strips and adds drop-down menus and text-button images.
 * BuildToolbar cuts one cell per command out of a strip prepared by stripImage, reuses an action
 * of the parent or makes a new one, and fills in texts from the string table. The object names tie
 * the parts together: actions are "a" plus the command id, which is how findAction and AddDropDown
 * find them again. AddDropDown therefore works only after the toolbar has its actions.
 */
#include "plakora/resources/toolbar_builder.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "plakora/print/strings.h"
#include "plakora/resources/pictures.h"

namespace plakora {

namespace {

constexpr QRgb kLightGrey = 0xffc0c0c0; // the mask colour a 0 stands for

QColor buttonFace(const QWidget* window) {
    return (window ? window->palette() : QApplication::palette()).color(QPalette::Button);
}

// The strip at `scale` with its transparent parts cleared: a PSD strip is
// blended onto the button colour, which then counts as the mask colour, as
// the plain bitmaps' mask colour does.
QImage stripImage(const QWidget* window, int pictureId, bool alpha, QRgb maskColour, int scale) {
    if (!alpha) {
        return loadPlainBitmap(pictureId, maskColour == 0 ? kLightGrey : maskColour, scale);
    }
    Picture picture;
    if (!LoadPicture(pictureId, PictureType::Psd, picture, scale)) {
        return {};
    }
    // Blending gives three bytes a pixel; the loop below needs 32-bit pixels with an alpha channel
    // to clear.
    QImage blended =
        blendPicture(picture, buttonFace(window)).convertToFormat(QImage::Format_ARGB32);
    const QRgb face = buttonFace(window).rgb() | 0xff000000u;
    for (int y = 0; y < blended.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(blended.scanLine(y));
        for (int x = 0; x < blended.width(); ++x) {
            // A pixel with alpha 0 was blended to exactly the face colour, so it is cleared here:
            // with a face of 240, 240, 240 that is 0xfff0f0f0. Opaque pixels of that same colour
            // are cleared too, while partly transparent ones keep their blended colour.
            if (row[x] == face) {
                row[x] = 0;
            }
        }
    }
    return blended;
}

// Looks first among the actions added to the widget, then among its direct child objects. Actions
// deeper in the widget tree are not considered.
QAction* findAction(const QWidget* owner, int command) {
    if (!owner) {
        return nullptr;
    }
    const QString name = QStringLiteral("a%1").arg(command);
    for (QAction* a : owner->actions()) {
        if (a->objectName() == name) {
            return a;
        }
    }
    return owner->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

} // namespace

// "\nSet" gives "Set", "Back\nBack" gives the second "Back", and "enhance", which has no newline,
// gives an empty tip. An unknown command has an empty string and so no tip either.
QString toolTipFor(int command) {
    const QString text = QString::fromUtf8(loadString(command));
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    return newline < 0 ? QString() : text.mid(newline + 1).left(80);
}

QToolBar* BuildToolbar(QWidget* parent, int toolbarId, const QRect& placement, int pictureId,
                       std::span<const int> commands, QRgb maskColour, int imageWidth,
                       int imageHeight, bool alpha) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("c%1").arg(toolbarId));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(imageWidth, imageHeight));

    // Both sizes of the strip, so the icons are sharp at 1x and at 2x.
    const QImage strips[2] = {stripImage(parent, pictureId, alpha, maskColour, 1),
                              stripImage(parent, pictureId, alpha, maskColour, 2)};
    // Counts buttons and not entries of commands, since separators have no picture in the strip.
    // For 32789, 32790, 0, 32794 the last one is picture 2, at x = 48 in a strip of 24-pixel
    // pictures and at x = 96 in its double-size copy.
    int image = 0;
    for (const int command : commands) {
        if (command == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = findAction(parent, command);
        if (!action) {
            // Owned by the toolbar and deleted with it, whereas an action found above stays with
            // its owner.
            action = new QAction(bar);
            action->setObjectName(QStringLiteral("a%1").arg(command));
        }
        QIcon icon;
        for (int s = 0; s < 2; ++s) {
            const int scale = s + 1;
            const QRect cell(image * imageWidth * scale, 0, imageWidth * scale,
                             imageHeight * scale);
            // A missing strip, or one too short for this button, leaves that size out of the icon.
            // Copying a cell beyond the edge would give blank pixels instead.
            if (!strips[s].isNull() && strips[s].rect().contains(cell)) {
                QPixmap pixmap = QPixmap::fromImage(strips[s].copy(cell));
                pixmap.setDevicePixelRatio(scale);
                icon.addPixmap(pixmap);
            }
        }
        // Icon, status tip and text are filled in only where the action has none, so a reused
        // action keeps its own. The tool tip is replaced whenever the string table has one.
        if (action->icon().isNull()) {
            action->setIcon(icon);
        }
        // The prompt before the newline is the fly-by text of the status bar.
        const QString prompt =
            QString::fromUtf8(loadString(command)).section(QLatin1Char('\n'), 0, 0);
        if (!prompt.isEmpty() && action->statusTip().isEmpty()) {
            action->setStatusTip(prompt);
        }
        const QString tip = toolTipFor(command);
        if (!tip.isEmpty()) {
            action->setToolTip(tip);
            if (action->text().isEmpty()) {
                action->setText(tip);
            }
        }
        bar->addAction(action);
        if (QWidget* button = bar->widgetForAction(action)) {
            button->setObjectName(QStringLiteral("b%1").arg(command));
            button->setFocusPolicy(Qt::NoFocus);
            // Leaves a margin around the picture: 24 x 24 pictures give buttons of at least 31 x
            // 30.
            button->setMinimumSize(imageWidth + 7, imageHeight + 6);
        }
        ++image;
    }
    // An empty rectangle still gives the position, and the toolbar then takes the size it needs;
    // QRect() puts it at 0, 0.
    if (placement.isEmpty()) {
        bar->move(placement.topLeft());
        bar->adjustSize();
    } else {
        bar->setGeometry(placement);
    }
    bar->show();
    return bar;
}

QToolButton* AddDropDown(QToolBar* toolbar, int command, QMenu* menu) {
    if (!toolbar) {
        return nullptr;
    }
    QAction* action = nullptr;
    const QString name = QStringLiteral("a%1").arg(command);
    for (QAction* a : toolbar->actions()) {
        if (a->objectName() == name) {
            action = a;
        }
    }
    // Stays null both when no action matched and when the action's widget is not a tool button.
    auto* button = action ? qobject_cast<QToolButton*>(toolbar->widgetForAction(action)) : nullptr;
    if (!button) {
        return nullptr;
    }
    // A menu passed in keeps its owner, as setMenu does not take it over; the one made here is a
    // child of the button.
    button->setMenu(menu ? menu : new QMenu(button));
    // A click on the button itself still triggers the action; only the arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    return button;
}

QSize TextButtonImage(const QWidget* window, int pictureId, const QString& text, int textOffset,
                      QPixmap& bitmap) {
    const QFont font = window ? window->font() : QApplication::font();
    const QFontMetrics metrics(font);
    // Never lower than the picture, whatever the font.
    const QSize size(metrics.horizontalAdvance(text) + 23, std::max(metrics.height() + 2, 16));
    const qreal ratio = defaultPixelRatio(window ? window->devicePixelRatioF() : 0);
    // The size is logical and the pixmap holds device pixels: 63 x 16 at a ratio of 1.5 becomes 95
    // x 24. Setting the ratio before painting lets everything below use logical coordinates.
    bitmap = QPixmap((QSizeF(size) * ratio).toSize());
    bitmap.setDevicePixelRatio(ratio);
    bitmap.fill(buttonFace(window));
    QPainter painter(&bitmap);
    QPixmap picture;
    // If the picture cannot be loaded, a message has been shown by then and the image still gets
    // its text.
    if (BlendedBitmap(window, pictureId, picture, ratio)) {
        // The fixed target rectangle draws the normal and the double-size picture equally large.
        painter.drawPixmap(QRectF(0, 0, 16, 16), picture, picture.rect());
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(textOffset, 0, size.width() - textOffset, size.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    return size;
}

} // namespace plakora
