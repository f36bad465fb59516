// The printer's numbers that turn dots into the units the user sees, and the
// rules for showing and limiting typed values.
#pragma once

#include <string>

namespace plakora {

enum class Unit { Cm = 0, Inches = 1, Points = 2 };
constexpr Unit kInitialUnit = Unit::Inches;

enum class Axis { Horizontal, Vertical };

struct PrinterMetrics {
    int dpi = 300;        // the larger of the two resolutions
    double axisRatio = 0; // smaller / larger dpi; 0 when they are equal
    Axis stretchedAxis = Axis::Horizontal;
    int pageWidth = 0; // printable size in dots of the larger dpi
    int pageHeight = 0;
    double previewScaleX = 1; // preview pixels per dot
    double previewScaleY = 1;

    // From the printer's resolutions and printable size in its own dots.
    static PrinterMetrics forPrinter(int dpiX, int dpiY, int printableWidth, int printableHeight);

    double unitFactor(Unit unit) const;
    // Printed dots per image pixel at 100 %: the image prints at 300 pixels an inch.
    double scaleAt100() const { return dpi / 300.0; }

    double toDots(double value, Unit unit) const { return value * unitFactor(unit); }
    double fromDots(double dots, Unit unit) const { return dots / unitFactor(unit); }
    double scaleToPercent(double scale) const { return scale * 100.0 / scaleAt100(); }
    double percentToScale(double percent) const { return percent * scaleAt100() / 100.0; }

    // A length in dots as the unit's edit box shows it.
    std::string showLength(double dots, Unit unit) const;
    // A scale member as its edit box shows it, with "%".
    std::string showScale(double scale) const;

    // Largest values that may be typed, in dots (scale: percent × scaleAt100).
    double maxTop() const { return pageHeight; }
    double maxLeft() const { return pageWidth; }
    double maxSide() const;
    double maxScale(int fullWidth, int fullHeight) const;
};

// A value shown with two decimals when it has a fractional part and the
// factor is not 1, else truncated toward zero.
std::string showValue(double value, double factor);

// A typed value within [0, limit]; reports through exceeded when it was cut.
double limitTyped(double value, double limit, bool* exceeded = nullptr);

} // namespace plakora
