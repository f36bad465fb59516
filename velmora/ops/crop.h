// Cropping: copying a rectangle of the image, the rectangle the view's
// tracker gives, and the proposal that crops to the other orientation.
#pragma once

#include <optional>

#include "platform/dib.h"
#include "imaging/transform_engine.h"

namespace velmora {

// A rectangle in image pixels; top and bottom count from the top of the
// displayed image; right and bottom are exclusive.
struct CropRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const CropRect&) const = default;
};

// Copies the rectangle (normalised, clipped to the image) into one
// editor-allocated block laid out as TransformImage's result; a result passed
// in is freed first. The callback gets row × 100 ÷ rows after each row; its
// answer is ignored. False, no result, when the rectangle holds no pixel of
// the image (or memory runs out).
bool CropImage(const DibHeader* sourceHeader, const DibBits* sourceBits, const CropRect& rect,
               DibHeader** resultHeader, DibBits** resultBits,
               const ProgressCallback& progress = {});

// The text of the "Crop" pop-up's other-orientation item: "Crop to portrait
// orientation" for an image wider than high, else "Crop to landscape
// orientation".
int OtherOrientationTextId(int width, int height);

// The proposed crop: a centred 3 : 4 portrait over the full height of a wide
// image, else a centred 4 : 3 landscape over the full width.
CropRect ProposeOtherOrientationCrop(int width, int height);

// Where the view shows the image and how the tracker lies over it.
struct CropViewGeometry {
    int scrollX = 0, scrollY = 0;          // scroll position
    int clientWidth = 0, clientHeight = 0; // client area
    int zoomedWidth = 0, zoomedHeight = 0; // the image at the view's zoom
    double zoom = 1;
};

// The tracker's rectangle (client coordinates) as image pixels: scrolled,
// less the centring offset of an image smaller than the client, normalised,
// clipped to the zoomed image and divided by the zoom. None when nothing of
// the image is left (the view then shows "The selected area does not contain
// any part of the image.").
std::optional<CropRect> CropRectFromTracker(const CropRect& tracker, const CropViewGeometry& view);

} // namespace velmora
