// A printer as the print engine sees it: its resolution across and down, its
// printable size in its own dots, the paper and orientation it is set to, the
// document and page protocol, and drawing of bitmaps in the suite's image form.
// Every call answers whether it worked, so the engine can show the right
// message and stop or go on.
#pragma once

#include <memory>
#include <string>

#include "platform/dib.h"

namespace platform {

// Paper sizes by their usual numeric codes.
enum PaperCode : int {
    kPaperLetter = 1,
    kPaperTabloid = 3,
    kPaperLegal = 5,
    kPaperExecutive = 7,
    kPaperA3 = 8,
    kPaperA4 = 9,
    kPaperA5 = 11,
    kPaperB5 = 13,
};

enum class Orientation { Portrait = 1, Landscape = 2 };

// What a device is set to; changing it recreates the device, so the
// resolution and printable size are read again afterwards.
struct DeviceSettings {
    int paper = kPaperA4;
    Orientation orientation = Orientation::Portrait;
};

class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    // The name the user knows the printer by.
    virtual std::string name() const = 0;

    virtual int dpiX() const = 0; // dots per inch across
    virtual int dpiY() const = 0; // dots per inch down
    // The printable area in device dots; (0, 0) is its top-left corner.
    virtual int printableWidth() const = 0;
    virtual int printableHeight() const = 0;
    virtual bool canDrawBitmaps() const = 0;

    virtual DeviceSettings settings() const = 0;
    // Applies paper and orientation; false (the device as it was) when the
    // printer does not take them.
    virtual bool applySettings(const DeviceSettings& settings) = 0;

    // One document of pages. After a failed startDoc nothing else is called
    // but endDoc; abortDoc throws away what was printed of the document.
    virtual bool startDoc(const std::string& documentName) = 0;
    virtual bool startPage() = 0;
    virtual bool endPage() = 0;
    virtual bool endDoc() = 0;
    virtual void abortDoc() = 0;

    // Draws 24-bit bottom-up padded rows (the header's width and height) with
    // their top-left corner at (x, y), one pixel a dot.
    virtual bool setDib(int x, int y, const DibHeader& header, const DibBits* bits) = 0;
    // Draws them smoothly stretched onto the rectangle.
    virtual bool stretchDib(int x, int y, int width, int height, const DibHeader& header,
                            const DibBits* bits) = 0;
    // Black text with its top-left corner at (x, y), the font heightDots tall.
    virtual bool drawText(int x, int y, const std::string& text, int heightDots) = 0;

    // Why the last call that failed failed, in words a user can act on (the
    // file or queue and the system's reason); empty when the device cannot
    // tell.
    virtual std::string lastError() const { return {}; }
};

} // namespace platform
