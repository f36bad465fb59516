#include "tavix/colour_profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <lcms2.h>
#include <mutex>

namespace tavix {

namespace {

// sRGB's primaries adapted to D50, as its profiles store them.
constexpr double kSrgbColorants[3][3] = {
    {0.4361, 0.2225, 0.0139}, // red
    {0.3851, 0.7169, 0.0971}, // green
    {0.1431, 0.0606, 0.7141}, // blue
};

double srgbCurve(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// An RGB matrix-and-curves profile whose colorants and curves are sRGB's: the
// pixels are sRGB already. Profiles with tables for perceptual rendering are
// taken at their word and converted.
bool isSrgb(cmsHPROFILE profile) {
    if (cmsIsTag(profile, cmsSigAToB0Tag) ||
        !cmsIsMatrixShaper(profile)) {
        return false;
    }
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int i = 0; i < 3; ++i) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorants[i]));
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[i]));
        if (!xyz || !curve) {
            return false;
        }
        if (std::abs(xyz->X - kSrgbColorants[i][0]) > 0.003 ||
            std::abs(xyz->Y - kSrgbColorants[i][1]) > 0.003 ||
            std::abs(xyz->Z - kSrgbColorants[i][2]) > 0.003) {
            return false;
        }
        for (const double v : {0.02, 0.1, 0.25, 0.5, 0.75, 0.9}) {
            const double got = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(v));
            if (std::abs(got - srgbCurve(v)) > 0.004) {
                return false;
            }
        }
    }
    return true;
}

cmsUInt32Number lcmsFormat(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Rgb: return TYPE_RGB_8;
    case PixelLayout::Bgr: return TYPE_BGR_8;
    case PixelLayout::Cmyk: return TYPE_CMYK_8;
    case PixelLayout::InvertedCmyk: return TYPE_CMYK_8_REV;
    }
    return TYPE_RGB_8;
}

bool isCmyk(PixelLayout layout) {
    return layout == PixelLayout::Cmyk || layout == PixelLayout::InvertedCmyk;
}

// One transform in a context of its own, so that no state is shared with
// other users of the library in the process. Made without the transform's
// one-pixel cache, which would be written by every call.
class LcmsConversion final : public SrgbConversion {
public:
    LcmsConversion(cmsContext context, cmsHTRANSFORM transform)
        : context_(context), transform_(transform) {}
    ~LcmsConversion() override {
        cmsDeleteTransform(transform_);
        cmsDeleteContext(context_);
    }
    LcmsConversion(const LcmsConversion&) = delete;
    LcmsConversion& operator=(const LcmsConversion&) = delete;

    void convert(const uint8_t* in, uint8_t* out, size_t pixels) const override {
        // Transforms take a 32-bit count; long runs go in pieces.
        constexpr size_t kPiece = size_t{1} << 24;
        const cmsUInt32Number format = cmsGetTransformInputFormat(transform_);
        const size_t inStep = T_BYTES(format) * (T_CHANNELS(format) + T_EXTRA(format));
        while (pixels > 0) {
            const size_t n = std::min(pixels, kPiece);
            cmsDoTransform(transform_, in, out, static_cast<cmsUInt32Number>(n));
            in += n * inStep;
            out += n * 3;
            pixels -= n;
        }
    }

private:
    cmsContext context_;
    cmsHTRANSFORM transform_;
};

std::shared_ptr<const SrgbConversion> makeConversion(const std::vector<uint8_t>& icc,
                                                     PixelLayout from, PixelLayout to) {
    // The colour space its header names: read from the bytes, as the
    // library's answer may be a value none of its names stand for.
    const ProfileSpace space = profileColourSpace(icc);
    if (space != (isCmyk(from) ? ProfileSpace::Cmyk : ProfileSpace::Rgb)) {
        return nullptr;
    }
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    if (!context) {
        return nullptr;
    }
    // Errors in the profile are answered by a null result; nothing is logged.
    cmsSetLogErrorHandlerTHR(context, nullptr);
    cmsHPROFILE source =
        cmsOpenProfileFromMemTHR(context, icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    if (!source) {
        cmsDeleteContext(context);
        return nullptr;
    }
    if (!isCmyk(from) && isSrgb(source)) {
        cmsCloseProfile(source);
        cmsDeleteContext(context);
        return nullptr;
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
    cmsHTRANSFORM transform =
        srgb ? cmsCreateTransformTHR(context, source, lcmsFormat(from), srgb, lcmsFormat(to),
                                     INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE)
             : nullptr;
    cmsCloseProfile(source);
    if (srgb) {
        cmsCloseProfile(srgb);
    }
    if (!transform) {
        cmsDeleteContext(context);
        return nullptr;
    }
    return std::make_shared<LcmsConversion>(context, transform);
}

// The last few profiles seen and what they gave, the most recent first: a
// folder of photographs from one camera shares one profile.
struct CacheEntry {
    std::vector<uint8_t> icc;
    PixelLayout from;
    PixelLayout to;
    std::shared_ptr<const SrgbConversion> conversion; // null: nothing to do
};
constexpr size_t kCacheEntries = 8;
// Camera and screen profiles are a few kilobytes, printers' up to a few
// megabytes; a larger one is converted through but not kept.
constexpr size_t kMaxCachedProfileBytes = size_t{4} << 20;
std::mutex cacheMutex;
std::vector<CacheEntry> cache;

} // namespace

std::shared_ptr<const SrgbConversion> conversionToSrgb(const std::vector<uint8_t>& icc,
                                                       PixelLayout from, PixelLayout to) {
    if (icc.size() < 132 || isCmyk(to) || icc.size() > UINT32_MAX) {
        return nullptr; // no profile: not even a header and a tag count
    }
    if (icc.size() > kMaxCachedProfileBytes) {
        return makeConversion(icc, from, to);
    }
    {
        const std::lock_guard<std::mutex> lock(cacheMutex);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->from == from && it->to == to && it->icc == icc) {
                std::rotate(cache.begin(), it, it + 1);
                return cache.front().conversion;
            }
        }
    }
    // Made outside the lock: another thread may make the same one meanwhile,
    // and either serves.
    std::shared_ptr<const SrgbConversion> conversion = makeConversion(icc, from, to);
    const std::lock_guard<std::mutex> lock(cacheMutex);
    cache.insert(cache.begin(), CacheEntry{icc, from, to, conversion});
    if (cache.size() > kCacheEntries) {
        cache.pop_back();
    }
    return conversion;
}

ProfileSpace profileColourSpace(const std::vector<uint8_t>& icc) {
    if (icc.size() < 20) {
        return ProfileSpace::Other;
    }
    if (std::memcmp(icc.data() + 16, "RGB ", 4) == 0) {
        return ProfileSpace::Rgb;
    }
    return std::memcmp(icc.data() + 16, "CMYK", 4) == 0 ? ProfileSpace::Cmyk : ProfileSpace::Other;
}

void cmykToRgbPlainly(const uint8_t* in, uint8_t* out, size_t pixels, bool inverted, bool bgr) {
    for (size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
        // Amounts of paper left, 255 for no ink.
        const unsigned c = inverted ? in[0] : 255u - in[0];
        const unsigned m = inverted ? in[1] : 255u - in[1];
        const unsigned y = inverted ? in[2] : 255u - in[2];
        const unsigned k = inverted ? in[3] : 255u - in[3];
        const auto channel = [k](unsigned v) { return static_cast<uint8_t>((v * k + 127) / 255); };
        out[bgr ? 2 : 0] = channel(c);
        out[1] = channel(m);
        out[bgr ? 0 : 2] = channel(y);
    }
}

} // namespace tavix
