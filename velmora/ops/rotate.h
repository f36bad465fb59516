// The matrices of rotation, flips and resizing for the transform engine.
#pragma once

#include "imaging/transform_engine.h"

namespace velmora {

// Rotation by angleDegrees (90 turns the displayed image clockwise, since rows
// are stored bottom-up) followed by the flips: horizontal negates the first
// row of the matrix, vertical the second.
Transform2x2 RotationTransform(double angleDegrees, bool flipHorizontal, bool flipVertical);

// Scaling from width × height to newWidth × newHeight.
Transform2x2 ResizeTransform(int width, int height, int newWidth, int newHeight);

} // namespace velmora
