// The affine transform engine behind rotation, flips and resizing: every
// result pixel is mapped back into the source and sampled bilinearly, or, when
// the transform shrinks strongly, a box of source pixels is averaged; what
// falls outside the source is white.
//
// The same source is compiled into the editor (namespace velmora, with a
// progress callback that can cancel) and into Tavix (namespace tavix::engine,
// built with TRANSFORM_ENGINE_LIBRARY: no progress, no cancel).
//
// Pixel alignment: pixel i covers [i, i + 1) and is sampled at its centre. A
// result pixel's centre is mapped back into the source and sampled half a
// pixel lower, and coordinates within kSnapEpsilon of a whole pixel are taken
// as that pixel, so flips and quarter turns are exact copies. Points inside the
// source's area but beyond its outermost pixel centres take the edge pixel, so
// enlarging does not pale the edges; outside the source's area the samples are
// white, and a sample with no source pixel among its four neighbours is pure
// white. A reduction's box centred on the source averages only the source's
// pixels in it, so reducing does not pale the edges either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dib.h"

#if defined(TRANSFORM_ENGINE_LIBRARY)
#define TRANSFORM_ENGINE_NAMESPACE tavix::engine
#define TRANSFORM_ENGINE_PROGRESS 0
#else
#define TRANSFORM_ENGINE_NAMESPACE velmora
#define TRANSFORM_ENGINE_PROGRESS 1
#include <functional>
#endif

namespace TRANSFORM_ENGINE_NAMESPACE {

// A source point (x, y) goes to X = m00·x + m01·y, Y = m10·x + m11·y, in
// stored (bottom-up) pixel coordinates.
struct Transform2x2 {
    double m00 = 1, m01 = 0, m10 = 0, m11 = 1;
};

// One pixel in the stored channel order.
struct Color3 {
    uint8_t blue = 0, green = 0, red = 0;
};

// Transforms whose geometric-mean scale is at or below this average boxes.
constexpr double kBilinearMinScale = 0.7;
// Pivots smaller than this make a matrix singular.
constexpr double kMinPivot = 0.0001;
// A sample coordinate this close to a whole pixel is that pixel.
constexpr double kSnapEpsilon = 1e-6;

// Gauss–Jordan inversion with a row swap for the larger first pivot; false,
// inverse untouched, when a pivot is below kMinPivot or an entry is not finite.
bool InvertTransform(const Transform2x2& m, Transform2x2& inverse);

// Where the result lies and how it is sampled.
struct TransformLayout {
    int32_t width = 0, height = 0; // of the result
    double minX = 0, minY = 0;     // corner of the transformed source's bounding box
    double scale = 0;              // square root of |determinant|
    bool boxAverage = false;       // scale at or below kBilinearMinScale
    double window = 0;             // box side in source pixels (1 / scale)
    Transform2x2 inverse;
};

// The result's size (bounding box of the transformed corners, each side
// trunc(extent + 0.9999)), scale and inverse for a source of the given size.
// False for a singular matrix, a side of 0, or a result too large to address.
bool LayoutTransform(int32_t sourceWidth, int32_t sourceHeight, const Transform2x2& transform,
                     TransformLayout& layout);

// A 24-bit source: rows of `stride` bytes, bottom-up, B, G, R.
struct SourceImage {
    const uint8_t* bits = nullptr;
    int32_t width = 0, height = 0;
    size_t stride = 0;
};

#if TRANSFORM_ENGINE_PROGRESS
// Gets a percentage 0..100; a negative answer asks the operation to stop.
using ProgressCallback = std::function<int(int)>;
#endif

// Writes every pixel of the result into `result` (rows of dibStride24(width),
// their padding zeroed). threads 0 chooses by size; 1 is the plain loop. With
// a callback, it is called on the calling thread once per result column, in
// column order, with column × 100 ÷ width; in the bilinear case a negative
// answer stops the work and false is returned (the result is then partly
// written), the box average ignores the answer.
bool RenderTransform(const SourceImage& source, const TransformLayout& layout, uint8_t* result,
#if TRANSFORM_ENGINE_PROGRESS
                     const ProgressCallback& progress,
#endif
                     int threads = 0);

} // namespace TRANSFORM_ENGINE_NAMESPACE
