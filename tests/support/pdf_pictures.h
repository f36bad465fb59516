// What the PDF printers' output holds, read with poppler's pdfimages: the
// images as the file stores them, and the pictures as they were drawn, with
// the bands a large picture is stored in put back together.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct PdfImage {
    int page = 0; // from 1
    int width = 0;
    int height = 0;
    bool operator==(const PdfImage&) const = default;
};

// Every image of the PDF in the order of the file; empty when it cannot be read.
std::vector<PdfImage> pdfImages(const std::string& pdf);

// The pictures as the PDF and system printers drew them, their bands put
// back together (see QtPrintDevice::kBandPixels).
std::vector<PdfImage> pdfPictures(const std::string& pdf);

} // namespace testing_support
