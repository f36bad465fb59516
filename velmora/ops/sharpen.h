// Sharpening and blurring: a fully sharpened copy made once with a five-point
// Laplacian, then every pixel blended between the image and that copy by the
// dialog's amount (negative amounts move away from the copy and soften).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "imaging/transform_engine.h"

namespace velmora {

// Part of the image in stored pixel coordinates (rows bottom-up); right and
// bottom are exclusive.
struct SharpenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class SharpenProcessor {
public:
    // Fills sharp from a 24-bit image: 5 × c minus the four neighbours (same
    // channel; up and down are the neighbouring stored rows), clamped to
    // 0..255; the outer rows and columns are copied. False for an empty image
    // or no memory.
    bool ComputeSharp(int32_t width, int32_t height, const DibBits* source);

    // target = source + (sharp − source) × amount ÷ 100 over the rectangle
    // (clipped to the image) or the whole image, in floating point, clamped
    // to 0..255 and truncated. A null *target gets a new editor buffer
    // (FreeEditorBits); outside the rectangle the target is not written. The
    // callback gets row × 100 ÷ rows after each row of the area, in order.
    // False when ComputeSharp has not run for this size or memory runs out.
    bool BlendSharp(int32_t width, int32_t height, const DibBits* source, DibBits** target,
                    const SharpenRect* rect = nullptr, const ProgressCallback& progress = {},
                    int threads = 0) const;

    void Release() { std::vector<uint8_t>().swap(sharp); }

    std::vector<uint8_t> sharp; // stride × height: the sharpened copy
    int32_t amount = 0;         // −40 … 100 per cent

private:
    int32_t width_ = 0, height_ = 0;
};

// The slider (0 … 200) to the amount: position − 100, negative values divided
// by 2.5 and truncated toward zero (so the left end gives −40).
int32_t SharpenAmountFromSlider(int position);

// "Amount 50%".
std::string SharpenAmountLabel(int32_t amount);

} // namespace velmora
