/*
 * Describes a printer in square dots of its larger resolution and formats or limits the lengths
 * and scales that are shown and typed in terms of them.
 */
#include "plakora/print/printer_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plakora {

PrinterMetrics PrinterMetrics::forPrinter(int dpiX, int dpiY, int printableWidth,
                                          int printableHeight) {
    PrinterMetrics m;
    m.dpi = std::max(dpiX, dpiY);
    m.pageWidth = printableWidth;
    m.pageHeight = printableHeight;
    // The axis with the lower dpi is counted in dots of the higher one, so lengths on both axes
    // compare directly. At 600 x 300 dpi the ratio is 0.5 and a printable height of 3000 becomes
    // 6000. With equal resolutions axisRatio stays 0, which callers test for.
    if (dpiX != dpiY && m.dpi > 0) {
        m.axisRatio = static_cast<double>(std::min(dpiX, dpiY)) / m.dpi;
        m.stretchedAxis = dpiX < dpiY ? Axis::Horizontal : Axis::Vertical;
        if (m.stretchedAxis == Axis::Horizontal) {
            m.pageWidth = static_cast<int>(printableWidth / m.axisRatio);
        } else {
            m.pageHeight = static_cast<int>(printableHeight / m.axisRatio);
        }
    }
    return m;
}

double PrinterMetrics::unitFactor(Unit unit) const {
    switch (unit) {
    case Unit::Cm: return dpi / 2.54;
    case Unit::Inches: return dpi;
    case Unit::Points: return 1.0; // a point is one printer dot
    }
    return 1.0;
}

std::string showValue(double value, double factor) {
    // Narrowing to float first drops tiny rounding errors of the unit conversion: 2.9999999999
    // becomes 3 and shows as "3", not "3.00".
    const float v = static_cast<float>(value);
    char text[64];
    if (v != std::trunc(v) && factor != 1.0) {
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    } else {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
    }
    return text;
}

std::string PrinterMetrics::showLength(double dots, Unit unit) const {
    return showValue(fromDots(dots, unit), unitFactor(unit));
}

// scaleAt100 is 1 at 300 dpi, so percentages show there without decimals; at 600 dpi 33.5 shows as
// "33.50%".
std::string PrinterMetrics::showScale(double scale) const {
    return showValue(scaleToPercent(scale), scaleAt100()) + "%";
}

double PrinterMetrics::maxSide() const { return 2.0 * std::min(pageWidth, pageHeight); }

double PrinterMetrics::maxScale(int fullWidth, int fullHeight) const {
    const int larger = std::max(fullWidth, fullHeight);
    if (larger <= 0) {
        return 0;
    }
    return std::max(pageWidth, pageHeight) * 200 / larger;
}

double limitTyped(double value, double limit, bool* exceeded) {
    const bool over = value > limit;
    if (exceeded) {
        *exceeded = over;
    }
    // A negative value is raised to 0 without being reported as exceeded.
    return over ? limit : std::max(0.0, value);
}

} // namespace plakora
