/*
 * Keeps the two edit values of the resize dialog and derives the new size, labels and messages
 * from them. A value means a percentage or a pixel count depending on the mode, so newWidth and
 * newHeight translate it, and the labels and the final check build on those two. The starting size
 * stays fixed and is the base of every percentage and of the locked aspect.
 */
#include "velmora/ops/resize_dialog_state.h"

#include <cstdint>
#include <cstdio>

#include "velmora/ops/ops_strings.h"

namespace velmora {

namespace {

// Integer division that answers 0 for a zero divisor (a zero starting size is
// already reported by the dialog).
int64_t Divide(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }

constexpr int64_t kLimit = int64_t{1} << 30; // keeps every product within 64 bits

int64_t Bounded(int64_t v) { return v > kLimit ? kLimit : (v < -kLimit ? -kLimit : v); }

} // namespace

ResizeDialogState::ResizeDialogState(int32_t width, int32_t height)
    : width_(width), height_(height) {}

int ResizeDialogState::InitMessageId() const {
    return width_ == 0 || height_ == 0 ? kIdsWrongInitialSize : 0;
}

int64_t ResizeDialogState::newWidth() const {
    // Percentages truncate: 50 % of 101 pixels is 50.
    return mode_ == ResizeMode::Pixels ? widthValue_ : widthValue_ * width_ / 100;
}

int64_t ResizeDialogState::newHeight() const {
    return mode_ == ResizeMode::Pixels ? heightValue_ : heightValue_ * height_ / 100;
}

void ResizeDialogState::SetMode(ResizeMode mode) {
    // Choosing pixel mode again must not reset values already typed.
    if (mode == mode_) {
        return;
    }
    if (mode == ResizeMode::Percents) {
        // 150 pixels of 400 become 37 %. newWidth and newHeight still read the old mode here, so
        // mode_ may change only after both values are converted.
        widthValue_ = Divide(newWidth() * 100, width_);
        heightValue_ = Divide(newHeight() * 100, height_);
    } else {
        widthValue_ = width_;
        heightValue_ = height_;
    }
    mode_ = mode;
}

void ResizeDialogState::SetWidthValue(int64_t value) {
    widthValue_ = Bounded(value);
    if (lockAspect_) {
        // The ratio comes from the starting size, not from the previous values: for 400 × 300, a
        // width of 200 gives 200 * 300 / 400 = 150. In percent mode both values are simply equal.
        heightValue_ =
            mode_ == ResizeMode::Pixels ? Divide(widthValue_ * height_, width_) : widthValue_;
    }
}

void ResizeDialogState::SetHeightValue(int64_t value) {
    heightValue_ = Bounded(value);
    if (lockAspect_) {
        widthValue_ =
            mode_ == ResizeMode::Pixels ? Divide(heightValue_ * width_, height_) : heightValue_;
    }
}

// What printf's %d can show.
static int AsInt(int64_t v) {
    // Without the clamp, a value beyond int would be narrowed to an unrelated number.
    return static_cast<int>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

std::string ResizeDialogState::Label(int64_t newSize, int64_t startSize) const {
    char text[96];
    if (mode_ == ResizeMode::Pixels) {
        // Each mode shows the other unit: 150 pixels from a start of 200 reads "pixels (75%)".
        std::snprintf(text, sizeof text, LoadOpsString(kIdsPixelLabel),
                      AsInt(Divide(newSize * 100, startSize)));
    } else {
        std::snprintf(text, sizeof text, LoadOpsString(kIdsPercentLabel), AsInt(newSize));
    }
    return text;
}

std::string ResizeDialogState::WidthLabel() const { return Label(newWidth(), width_); }

std::string ResizeDialogState::HeightLabel() const { return Label(newHeight(), height_); }

int ResizeDialogState::AcceptMessageId() const {
    // The product is taken in double because large 64-bit sides could overflow an integer. Exactly
    // 10000 × 10000 is still accepted.
    const double w = static_cast<double>(newWidth()), h = static_cast<double>(newHeight());
    if (w * h > 1e8) {
        return kIdsImageTooLarge;
    }
    // Both sides must be positive: two negative values would multiply to a
    // positive size and mirror the image instead of resizing it.
    if (!(w * h > 0) || w <= 0 || h <= 0) {
        return kIdsSizeUndefined;
    }
    return 0;
}

} // namespace velmora
