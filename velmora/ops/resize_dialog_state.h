// The rules of the "Resize image" dialog without its window: the mode, the two
// values, the locked aspect, the labels beside the edits and the checks on OK.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

enum class ResizeMode { Percents = 0, Pixels = 1 };

class ResizeDialogState {
public:
    // The image's size when the dialog opens; values start at 100 %.
    ResizeDialogState(int32_t width, int32_t height);

    // 0, or "Wrong initial size." when the starting width or height is 0.
    int InitMessageId() const;

    ResizeMode mode() const { return mode_; }
    bool lockAspect() const { return lockAspect_; }
    int64_t widthValue() const { return widthValue_; }
    int64_t heightValue() const { return heightValue_; }
    // The size the values stand for in the current mode.
    int64_t newWidth() const;
    int64_t newHeight() const;

    // The combo box: to percent the values become the new size's
    // percentages; to pixels they become the starting size.
    void SetMode(ResizeMode mode);
    void SetLockAspect(bool lock) { lockAspect_ = lock; }
    // An edit changed: with the aspect locked the other value follows.
    void SetWidthValue(int64_t value);
    void SetHeightValue(int64_t value);

    // The labels beside the edits: "pixels (50%)" in pixel mode, "%   (150
    // pixels)" in percent mode.
    std::string WidthLabel() const;
    std::string HeightLabel() const;

    // 0 when OK may close the dialog, else the message to show: "Image too
    // large." above 10^8 pixels, "Size of image undefined." for an empty size.
    int AcceptMessageId() const;

private:
    std::string Label(int64_t newSize, int64_t startSize) const;

    int64_t width_, height_;
    ResizeMode mode_ = ResizeMode::Percents;
    bool lockAspect_ = true;
    int64_t widthValue_ = 100, heightValue_ = 100;
};

} // namespace velmora
