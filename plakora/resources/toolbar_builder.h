// Plakora's toolbars: flat tool buttons cut from one picture strip, each an
// action named "a<command id>" with the tool tip its command's string gives
// after the newline (and the prompt before it as the status bar's text).
#pragma once

#include <QPixmap>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <span>

class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace plakora {

// Builds a visible toolbar "c<toolbarId>" inside `placement` of `parent`.
// `commands` gives the buttons in order, 0 standing for a separator; the
// picture strip `pictureId` holds one imageWidth x imageHeight picture per
// button. With `alpha` the strip is a PSD picture blended onto the button
// colour, else a plain bitmap whose `maskColour` (0: light grey) is
// transparent. An action of `parent` already named "a<command>" is used
// as it is (keeping its text and state), else the toolbar makes one.
QToolBar* BuildToolbar(QWidget* parent, int toolbarId, const QRect& placement, int pictureId,
                       std::span<const int> commands, QRgb maskColour, int imageWidth,
                       int imageHeight, bool alpha);

// Gives the button of `command` a drop-down arrow that opens `menu` (an empty
// menu of the button's own when none is given, for the caller to fill when it
// is about to show). Null when the toolbar has no such button.
QToolButton* AddDropDown(QToolBar* toolbar, int command, QMenu* menu = nullptr);

// A button image: the 16 x 16 PSD picture `pictureId` at the left, blended
// onto `window`'s button colour, and `text` in black from `textOffset`
// pixels on, in the window's font. The image is (text width + 23) x (text
// height + 2) pixels; returns its size (in pixels of the logical size).
QSize TextButtonImage(const QWidget* window, int pictureId, const QString& text, int textOffset,
                      QPixmap& bitmap);

// The tool tip of a command: its string's text after the first newline, at
// most 80 characters; empty when the string has none.
QString toolTipFor(int command);

} // namespace plakora
