/*
 * Keeps brightness, contrast and gamma for three channels and for All, and turns them into one
 * lookup table per channel in map_. A slider move or reset is posted and reaches OnColorParam,
 * which updates params_, rebuilds tables from them and marks the work image stale. The pixels are
 * computed from the source when work(), TakeResult or automatic levels need them. Automatic levels
 * measure the work image, then store their stretch both in the tables and as equivalent slider
 * values.
 */
#include "velmora/ops/color_enhance_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "velmora/doc/editor_bits.h"
#include "velmora/doc/string_table.h"
#include "velmora/ops/auto_levels.h"

namespace velmora {

namespace {

// Drops the fraction towards zero, so 62.5 becomes 62 and -11.9 becomes -11.
inline int truncated(float v) { return static_cast<int>(v); }

} // namespace

// A width or height of zero or less leaves bitsSize_ at 0 and work_ null, which valid() reports.
// The source pointer is kept and read again at later updates, so those bits must outlive its use
// here.
ColorEnhanceState::ColorEnhanceState(int width, int height, const DibBits* source,
                                     std::function<void(int, int)> post)
    : width_(width), height_(height),
      bitsSize_(width > 0 && height > 0 ? dibStride24(width) * static_cast<size_t>(height) : 0),
      source_(source), post_(std::move(post)) {
    if (bitsSize_ != 0 && source_) {
        work_ = AllocateEditorBits(bitsSize_);
        // The one full copy: it also gives the row padding, which the tables
        // never write.
        if (work_) {
            std::memcpy(work_, source_, bitsSize_);
        }
    }
    // Identity tables match the plain copy in work_, which is why stale_ can start as false.
    for (auto& table : map_) {
        for (int i = 0; i < 256; ++i) {
            table[i] = static_cast<uint8_t>(i);
        }
    }
    fillFromParams(true);
}

// TakeResult clears work_, so a buffer already handed out is not freed here.
ColorEnhanceState::~ColorEnhanceState() { FreeEditorBits(work_); }

const DibBits* ColorEnhanceState::work() const {
    materialize();
    return work_;
}

// Starts from source_ each time, so repeated slider moves do not pile up rounding losses. It is
// const because work() is; stale_ is mutable for the same reason.
void ColorEnhanceState::materialize() const {
    if (!stale_ || !work_) {
        return;
    }
    ColorProcessor processor;
    processor.width = width_;
    processor.height = height_;
    processor.ApplyTables(map_, work_, source_);
    stale_ = false;
}

// AutoLevels changes work_ directly and the same stretch goes into map_, so the two still agree
// and stale_ stays false. For a null work_ the result has lo above hi, and the table is left
// alone.
AutoLevelsResult ColorEnhanceState::autoLevels(int channel) {
    // The levels are counted on the image as it stands, and the stretch they
    // make of it joins the channel's table.
    materialize();
    const AutoLevelsResult r = AutoLevels(channel, width_, height_, work_);
    if (r.hi > r.lo) {
        ColorProcessor stretch;
        stretch.gain = r.gain;
        stretch.offset = r.offset;
        stretch.exponent = 1;
        stretch.BuildTable();
        // The stretch is chained after the existing table: source value i goes through map_ first
        // and the result through stretch.table, the same path the pixels in work_ took.
        for (int i = 0; i < 256; ++i) {
            map_[channel][i] = stretch.table[map_[channel][i]];
        }
    }
    return r;
}

// Ownership of the buffer passes to the caller, and valid() returns false from then on.
DibBits* ColorEnhanceState::TakeResult() {
    materialize();
    DibBits* result = work_;
    work_ = nullptr;
    return result;
}

// No pixels move here: the tables become the identity and the next materialize() brings the source
// into work_.
void ColorEnhanceState::copySourceToWork() {
    for (auto& table : map_) {
        for (int i = 0; i < 256; ++i) {
            table[i] = static_cast<uint8_t>(i);
        }
    }
    stale_ = true;
}

// With channel All, the parameters stored for All drive the three tables alike. With inPlace, the
// new table is looked up with the old table's output; otherwise the old table is replaced.
void ColorEnhanceState::applyChannel(int channel, bool inPlace) {
    if (!work_) {
        return;
    }
    const float* p = params_[channel];
    processor_.SetParams(truncated(p[kParamBrightness]), truncated(p[kParamContrast]),
                         truncated(p[kParamGamma]));
    processor_.BuildTable();
    for (int k = kChannelBlue; k <= kChannelRed; ++k) {
        if (k != channel && channel != kChannelAll) {
            continue;
        }
        uint8_t next[256];
        for (int i = 0; i < 256; ++i) {
            next[i] = processor_.table[inPlace ? map_[k][i] : i];
        }
        std::memcpy(map_[k], next, sizeof next);
    }
    stale_ = true;
}

void ColorEnhanceState::setSlider(int param, int pos) {
    slider_[param] = std::clamp(pos, kColorSliderMin, kColorSliderMax);
}

// With a callback, OnColorParam may run long after this returns; without one, it has finished by
// then. Callers therefore set params_ and the slider before posting.
void ColorEnhanceState::post(int param, int pos) {
    if (post_) {
        post_(param, pos);
    } else {
        OnColorParam(param, pos);
    }
}

// With set, the sliders move to the stored parameters; without it, the labels follow the sliders.
// Brightness and contrast labels can pass the slider's end: automatic levels with gain 3 give
// contrast 250, so the slider stops at 100 while the label shows 250.
void ColorEnhanceState::fillFromParams(bool set) {
    const float* p = params_[channel_];
    for (int t : {kParamBrightness, kParamContrast}) {
        if (set) {
            setSlider(t, truncated(p[t]));
        }
        label_[t] = set ? truncated(p[t]) : slider_[t];
    }
    if (set) {
        setSlider(kParamGamma, truncated(p[kParamGamma]));
    }
    label_[kParamGamma] = slider_[kParamGamma];
}

// The loaded string serves as the printf format and has to take one int. Text beyond 63 characters
// is cut off. param is used as an index unchecked, so it must be 0 to 2.
std::string ColorEnhanceState::labelText(int param) const {
    static constexpr int ids[3] = {kIdsBrightness, kIdsContrast, kIdsGamma};
    char text[64];
    std::snprintf(text, sizeof text, LoadVelmoraString(ids[param]), label_[param]);
    return text;
}

int ColorEnhanceState::autoButtonStringId() const {
    if (channel_ == kChannelAll) {
        return autoApplied_[kChannelAll] ? kIdsUndoAutoLevels : kIdsAutoLevels;
    }
    return autoApplied_[channel_] ? kIdsUndoAutoLevel : kIdsAutoLevel;
}

std::string ColorEnhanceState::autoButtonText() const {
    return LoadVelmoraString(autoButtonStringId());
}

void ColorEnhanceState::OnSliderScroll(int param, ScrollCode code, int currentPos, int thumbPos) {
    if (param < 0 || param > kParamGamma) {
        return;
    }
    int pos = currentPos;
    switch (code) {
    case ScrollCode::LineLeft:
        if (pos > kColorSliderMin) {
            --pos;
        }
        break;
    case ScrollCode::LineRight:
        if (pos < kColorSliderMax) {
            ++pos;
        }
        break;
    // Page codes add no step of their own; currentPos is stored and posted as it came.
    case ScrollCode::PageLeft:
    case ScrollCode::PageRight: break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: pos = thumbPos; break;
    case ScrollCode::Left: pos = kColorSliderMin; break;
    case ScrollCode::Right: pos = kColorSliderMax; break;
    case ScrollCode::EndScroll: return;
    }
    pos = std::clamp(pos, kColorSliderMin, kColorSliderMax);
    setSlider(param, pos);
    post(param, pos);
}

void ColorEnhanceState::OnColorParam(int t, int pos) {
    if (t < 0 || t > kParamGamma) {
        return;
    }
    const int c = channel_;
    const float old = params_[c][t];
    params_[c][t] = static_cast<float>(pos);
    // The change, not the position, links All with the channels. Moving red from 0 to 30 raises
    // All by 10; moving All from 10 to 40 then adds 30 to each channel, giving red 60. Channel
    // values are not clamped and may pass 100.
    const float delta = static_cast<float>(pos) - old;
    if (c != kChannelAll) {
        // Only the moved channel is recomputed, from the untouched source.
        applyChannel(c, false);
        params_[kChannelAll][t] += delta / 3;
    } else {
        // The three channels from the source in one pass: the same bytes as
        // copying the source and adjusting each channel in place.
        uint8_t tables[3][256];
        for (int i = kChannelBlue; i <= kChannelRed; ++i) {
            // OnReset has already set the All value to 0, so delta is 0 here and adding it would
            // leave the channels where they were. resetAll_ forces them to 0 instead, and is
            // cleared below so that the next move shifts them again.
            params_[i][t] = resetAll_ ? 0.0f : params_[i][t] + delta;
            const float* p = params_[i];
            processor_.SetParams(truncated(p[kParamBrightness]), truncated(p[kParamContrast]),
                                 truncated(p[kParamGamma]));
            processor_.BuildTable();
            std::memcpy(tables[i], processor_.table, sizeof processor_.table);
        }
        std::memcpy(map_, tables, sizeof map_);
        stale_ = true;
        resetAll_ = false;
    }
    fillFromParams(false);
}

// For a single channel, its third is taken out of All before the value is zeroed. OnColorParam
// then sees a change of 0 and does not subtract it twice. The slider is set before posting because
// the label is read from it.
void ColorEnhanceState::OnReset(int t) {
    if (t < 0 || t > kParamGamma) {
        return;
    }
    const int c = channel_;
    if (c == kChannelAll) {
        resetAll_ = true;
    } else {
        params_[kChannelAll][t] -= params_[c][t] / 3;
    }
    params_[c][t] = 0;
    setSlider(t, 0);
    post(t, 0);
}

// Switches what the sliders and labels show; tables and pixels stay as they are.
void ColorEnhanceState::OnChannel(int channel) {
    if (channel < kChannelBlue || channel > kChannelAll) {
        return;
    }
    channel_ = channel;
    fillFromParams(true);
}

void ColorEnhanceState::OnAutoLevels() {
    const int c = channel_;
    if (!autoApplied_[c]) {
        autoApplied_[c] = true;
        if (c == kChannelAll) {
            for (int i = kChannelBlue; i <= kChannelRed; ++i) {
                autoApplied_[i] = true;
            }
            params_[kChannelAll][kParamBrightness] = 0;
            params_[kChannelAll][kParamContrast] = 0;
        }
        // Adjustments of channels without automatic levels are not carried over.
        copySourceToWork();
        float changeB = 0, changeC = 0;
        for (int i = kChannelBlue; i <= kChannelRed; ++i) {
            if (!autoApplied_[i] || !work_) {
                continue;
            }
            const AutoLevelsResult r = autoLevels(i);
            // The old values are read before they are overwritten, because All must move by a
            // third of the difference.
            if (i == c) {
                changeB = r.brightness - params_[i][kParamBrightness];
                changeC = r.contrast - params_[i][kParamContrast];
            }
            params_[i][kParamBrightness] = r.brightness;
            params_[i][kParamContrast] = r.contrast;
        }
        if (c == kChannelAll) {
            int sumB = 0, sumC = 0;
            for (int i = kChannelBlue; i <= kChannelRed; ++i) {
                // The sum loses its fraction at each addition: three contrasts of 62.5 run 62,
                // 124, 186, and All becomes 62.
                sumB = truncated(static_cast<float>(sumB) + params_[i][kParamBrightness]);
                sumC = truncated(static_cast<float>(sumC) + params_[i][kParamContrast]);
            }
            params_[kChannelAll][kParamBrightness] = static_cast<float>(sumB / 3);
            params_[kChannelAll][kParamContrast] = static_cast<float>(sumC / 3);
        } else {
            params_[kChannelAll][kParamBrightness] += changeB / 3;
            params_[kChannelAll][kParamContrast] += changeC / 3;
        }
        // The gamma reset recomputes the channel(s) from the source with the
        // equivalent brightness and contrast.
        OnReset(kParamGamma);
        // OnReset moves the gamma slider alone, so the brightness and contrast sliders are brought
        // to their new values here.
        fillFromParams(true);
        return;
    }
    copySourceToWork();
    if (c == kChannelAll) {
        params_[kChannelAll][kParamBrightness] = 0;
        params_[kChannelAll][kParamContrast] = 0;
        autoApplied_[kChannelAll] = false;
    } else {
        // Must come before the loop below, which zeroes the channel values subtracted here.
        params_[kChannelAll][kParamBrightness] -= params_[c][kParamBrightness] / 3;
        params_[kChannelAll][kParamContrast] -= params_[c][kParamContrast] / 3;
    }
    for (int i = kChannelBlue; i <= kChannelRed; ++i) {
        if (i == c || c == kChannelAll) {
            autoApplied_[i] = false;
            params_[i][kParamBrightness] = 0;
            params_[i][kParamContrast] = 0;
        }
    }
    // copySourceToWork also wiped the tables of channels that keep their automatic levels, so
    // those are measured again from the source.
    for (int i = kChannelBlue; i <= kChannelRed; ++i) {
        if (autoApplied_[i] && work_) {
            const AutoLevelsResult r = autoLevels(i);
            params_[i][kParamBrightness] = r.brightness;
            params_[i][kParamContrast] = r.contrast;
        }
    }
    // The table of c is the identity by now and its brightness and contrast are 0, so its
    // remaining gamma is what this call puts back.
    applyChannel(c, true);
    fillFromParams(true);
}

} // namespace velmora
