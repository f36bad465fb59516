/*
 * Turns the table pdfimages prints into image entries, then joins runs of bands into whole
 * pictures. Joining depends on the table's order, because a band is recognised only by following a
 * full band of the same width on the same page.
 */
#include "pdf_pictures.h"

#include <algorithm>
#include <sstream>

#include "platform/qt_print_device.h"
#include "test_support.h"

namespace testing_support {

std::vector<PdfImage> pdfImages(const std::string& pdf) {
    const ProcessResult r = runProcess({"pdfimages", "-list", pdf});
    std::vector<PdfImage> images;
    if (r.exitCode != 0)
        return images;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line); // the column names
    std::getline(lines, line); // the rule under them
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        PdfImage image;
        int number = 0;
        std::string type;
        if (fields >> image.page >> number >> type >> image.width >> image.height)
            images.push_back(image);
    }
    return images;
}

std::vector<PdfImage> pdfPictures(const std::string& pdf) {
    using platform::QtPrintDevice;
    const std::vector<PdfImage> images = pdfImages(pdf);
    std::vector<PdfImage> pictures;
    for (size_t i = 0; i < images.size();) {
        PdfImage picture = images[i];
        // A row wider than kBandPixels still gets a band of one row.
        const int bandRows =
            static_cast<int>(std::max<int64_t>(1, QtPrintDevice::kBandPixels / picture.width));
        const int fullBand = bandRows + QtPrintDevice::kBandOverlapRows;
        // A full band is followed by the rest of its picture, which it overlaps.
        while (images[i].height == fullBand && i + 1 < images.size() &&
               images[i + 1].page == picture.page && images[i + 1].width == picture.width) {
            ++i;
            // The overlap is stored twice but counted once: with bandRows 100 and an overlap of 2,
            // heights 102, 102 and 50 give 102 + 100 + 48 = 250.
            picture.height += images[i].height - QtPrintDevice::kBandOverlapRows;
        }
        ++i;
        pictures.push_back(picture);
    }
    return pictures;
}

} // namespace testing_support
