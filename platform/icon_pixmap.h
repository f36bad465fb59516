// Icons as Qt pixmaps, for the widgets that show them.
#pragma once

#include <QImage>
#include <QPixmap>

#include "platform/icon.h"

namespace platform {

// The icon's picture, with the pixels its mask marks (bit 1) transparent; a
// null image for a null icon. Needs no running application.
QImage iconToImage(const Icon* icon);

// The same as a pixmap; needs a running QGuiApplication.
QPixmap iconToPixmap(const Icon* icon);

} // namespace platform
