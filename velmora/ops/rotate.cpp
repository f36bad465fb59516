/*
 * Builds 2×2 matrices from an angle, flips or a pair of sizes. Flips negate rows of the finished
 * rotation, so both together add a half turn. The starting sizes for resizing must not be 0, being
 * divisors.
 */
#include "velmora/ops/rotate.h"

#include <cmath>

namespace velmora {

namespace {
constexpr double kPi = 3.141592653589793;
} // namespace

Transform2x2 RotationTransform(double angleDegrees, bool flipHorizontal, bool flipVertical) {
    const double theta = angleDegrees / 180 * kPi;
    // At 90 degrees the four values are about 0, 1, -1, 0; rounding leaves the cosines tiny rather
    // than exactly 0.
    Transform2x2 t{std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta)};
    if (flipHorizontal) {
        t.m00 = -t.m00;
        t.m01 = -t.m01;
    }
    if (flipVertical) {
        t.m10 = -t.m10;
        t.m11 = -t.m11;
    }
    return t;
}

Transform2x2 ResizeTransform(int width, int height, int newWidth, int newHeight) {
    return {static_cast<double>(newWidth) / width, 0, 0, static_cast<double>(newHeight) / height};
}

} // namespace velmora
