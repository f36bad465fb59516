// The colour enhancement dialog's state without its widgets: brightness,
// contrast and gamma per channel and for All, the three sliders and their
// labels, the Reset buttons, automatic levels applied and undone, and the
// adjusted work image that becomes the result on OK. The dialog forwards its
// notifications here and shows what this answers.
#pragma once

#include <functional>
#include <string>

#include "platform/dib.h"
#include "velmora/ops/auto_levels.h"
#include "velmora/ops/color_processor.h"

namespace velmora {

// Parameter indices: one slider each.
constexpr int kParamBrightness = 0;
constexpr int kParamContrast = 1;
constexpr int kParamGamma = 2;

constexpr int kColorSliderMin = -100;
constexpr int kColorSliderMax = 100;

// Horizontal scroll codes of a slider notification.
enum class ScrollCode {
    LineLeft,
    LineRight,
    PageLeft,
    PageRight,
    ThumbPosition,
    ThumbTrack,
    Left,
    Right,
    EndScroll
};

class ColorEnhanceState {
public:
    // post delivers WM_COLOR_PARAM (parameter, position) to the dialog itself,
    // to be handed back to OnColorParam in order; without it the message is
    // handled at once. source (the document's bits) is never written.
    ColorEnhanceState(int width, int height, const DibBits* source,
                      std::function<void(int param, int pos)> post = {});
    ~ColorEnhanceState();
    ColorEnhanceState(const ColorEnhanceState&) = delete;
    ColorEnhanceState& operator=(const ColorEnhanceState&) = delete;

    // False when the work buffer could not be allocated: the dialog must not open.
    bool valid() const { return work_ != nullptr; }

    // A slider's scroll notification: its current position and, for the thumb
    // codes, the position the notification carries. Moves the slider and posts
    // WM_COLOR_PARAM, except for the end of a scroll.
    void OnSliderScroll(int param, ScrollCode code, int currentPos, int thumbPos = 0);
    // WM_COLOR_PARAM: the parameter of the shown channel moved to pos.
    void OnColorParam(int param, int pos);
    // Reset buttons 1043, 1044, 1045.
    void OnReset(int param);
    // Radio buttons: kChannelBlue, kChannelGreen, kChannelRed or kChannelAll.
    void OnChannel(int channel);
    // Button 1042: applies automatic levels to the shown channel, or undoes them.
    void OnAutoLevels();

    // What the dialog shows.
    int channel() const { return channel_; }
    float param(int channel, int param) const { return params_[channel][param]; }
    bool autoApplied(int channel) const { return autoApplied_[channel]; }
    int sliderPosition(int param) const { return slider_[param]; }
    int labelValue(int param) const { return label_[param]; }
    std::string labelText(int param) const;
    int autoButtonStringId() const;
    std::string autoButtonText() const;

    // The adjusted image. Adjustments are kept as one table per channel of
    // the source and applied to the whole image only when it is asked for
    // here or by TakeResult, so that a slider move costs no more than the
    // part of the picture a preview shows.
    const DibBits* work() const;
    // work = tables[c][source] for the blue, green and red byte of every pixel.
    const uint8_t (&channelTables() const)[3][256] { return map_; }
    const DibBits* source() const { return source_; }
    // The work image's buffer for a preview that brings the part it shows up
    // to the tables itself (what it writes is what work() would hold there).
    DibBits* previewBuffer() { return work_; }
    size_t bitsSize() const { return bitsSize_; }
    // OK: the adjusted image as an editor buffer for the document to commit;
    // the state keeps no image afterwards.
    DibBits* TakeResult();

private:
    void fillFromParams(bool set);
    void setSlider(int param, int pos);
    void post(int param, int pos);
    void copySourceToWork();
    // The channel's table applied to the source (inPlace false) or after what
    // the work image holds (inPlace true).
    void applyChannel(int channel, bool inPlace);
    // Automatic levels on the work image, kept in the channel's table.
    AutoLevelsResult autoLevels(int channel);
    // Brings the work image up to the tables.
    void materialize() const;

    int width_, height_;
    size_t bitsSize_;
    const DibBits* source_;
    DibBits* work_ = nullptr;
    uint8_t map_[3][256] = {};
    mutable bool stale_ = false; // work_ does not show map_ yet
    std::function<void(int, int)> post_;

    float params_[4][3] = {};
    int channel_ = kChannelAll;
    bool autoApplied_[4] = {};
    bool resetAll_ = false;
    int slider_[3] = {};
    int label_[3] = {};
    ColorProcessor processor_;
};

} // namespace velmora
