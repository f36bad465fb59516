#include "rastello/prediction.h"

#include <cmath>
#include <limits>
#include <memory>

#include "rastello/split.h"

namespace rastello {

namespace split {

int directionIndex(int gx, int gy) {
    if (gx == 0 && gy == 0) {
        return 0;
    }
    const double y = gy == 0 ? std::numeric_limits<double>::infinity()
                             : std::fabs(static_cast<double>(gx) / static_cast<double>(gy));
    return static_cast<int>(std::atan(y) * kDirectionScale);
}

const uint8_t* directionTable() {
    static const std::unique_ptr<uint8_t[]> table = [] {
        auto t = std::make_unique<uint8_t[]>(size_t{kGradientSpan} * kGradientSpan);
        for (int gx = 0; gx <= kGradientLimit; ++gx) {
            for (int gy = 0; gy <= kGradientLimit; ++gy) {
                t[size_t(gx) * kGradientSpan + gy] = static_cast<uint8_t>(directionIndex(gx, gy));
            }
        }
        return t;
    }();
    return table.get();
}

} // namespace split

SplitContext splitContext(const uint8_t* at, std::ptrdiff_t along, std::ptrdiff_t across) {
    return split::findContext(at, along, across, split::directionTable());
}

std::pair<uint8_t, uint8_t> splitSample(const uint8_t* at, std::ptrdiff_t along,
                                        std::ptrdiff_t across, const PredictionTable& table) {
    return split::splitAt(at, along, across, table, split::directionTable());
}

} // namespace rastello
