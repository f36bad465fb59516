// The layout page's rules without its windows: which image is current, the
// z-order, what typing into a field, dragging a tracker, a key, a check box
// or a rotation does to the images of the page shown, and the page
// navigation. The window wires its events to these operations and repaints.
// All geometry is in printer dots unless it says preview pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plakora/print/image_tracker.h"
#include "plakora/print/print_job.h"
#include "plakora/print/printer_metrics.h"

namespace plakora {

enum class LayoutField { Top = 0, Left, Height, Width, Scale };
enum class LayoutKey { Tab, Left, Up, Right, Down, Plus, Minus, Delete, SelectAll };

// The field's name in message 143 and its largest value in dots (for the
// scale: percent × scale at 100 %).
int fieldNameString(LayoutField field);
double fieldLimit(LayoutField field, const PrinterMetrics& metrics, const ImageEntry& image);

// A typed field as the page reads it: at most ten characters ("%" dropped for
// the scale), in the field's unit, converted to dots (scale: percent × scale
// at 100 %), negative counted as 0. Over the limit, message 143 is shown and
// the limit is the value; *limitText then receives what the field must read.
double ReadField(LayoutField field, const std::string& text, Unit unit,
                 const PrinterMetrics& metrics, const ImageEntry& image, std::string* limitText);

class LayoutEditor {
public:
    explicit LayoutEditor(PrintJob& job);

    PrintJob& job() { return job_; }
    // The printer's page and the preview's scales; the trackers follow.
    void setMetrics(const PrinterMetrics& metrics);
    const PrinterMetrics& metrics() const { return metrics_; }

    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page) { currentPage_ = page; }
    int shownPage = 0;
    PrintPage* page();
    // The image the fields show; -1 when the page is empty.
    int currentIndex() const { return current_; }
    ImageEntry* currentImage();
    // Indexes into the page's entries, front first.
    const std::vector<int>& zOrder() const { return zOrder_; }
    std::vector<int> backToFront() const { return {zOrder_.rbegin(), zOrder_.rend()}; }
    CImageTracker& tracker() { return tracker_; }

    bool proportional = false;
    bool groupCentred = false;
    bool arranging = false;
    Unit units[4] = {kInitialUnit, kInitialUnit, kInitialUnit,
                     kInitialUnit}; // top, left, height, width

    // Sets the page shown up: drops empty pages, the z-order in path order,
    // scales and cascade places for new images, every image deselected and
    // not fitted, the current image, strays pulled back onto their pages.
    void showPage();
    // The current image placed by its fields, fitted and centred as it
    // asks; the others follow unless told not to.
    void applyGeometry(bool moveOthers = true);
    void moveAndScaleOthers(double dx, double dy);
    // The current tracker's rectangle changed from its previous one.
    void trackerChanged();
    // The current tracker back on the current image.
    void resetTracker();
    // Moves images left or above the page's far edges back onto it.
    void pullStraysIn();

    // True when the key changed something.
    bool key(LayoutKey k, bool shift);
    void deleteImages();
    void rotate(bool clockwise);
    void setCentered(bool on);
    void setFit(bool on);

    // What a field shows for the current image.
    std::string fieldText(LayoutField field) const;
    // A field typed: false when it was ignored. When the value was limited,
    // *rewrite receives the field's new text.
    bool editField(LayoutField field, const std::string& text, std::string* rewrite);

    // A left-button press at a preview point. Track: the current tracker
    // follows the mouse with that handle; RubberBand: a band is to be drawn.
    enum class Press { Nothing, Track, RubberBand };
    struct PressResult {
        Press what = Press::Nothing;
        TrackerHit handle = TrackerHit::None;
    };
    PressResult press(int x, int y, bool ctrl);
    // Outside the preview: nothing selected.
    void pressOutside();
    // Selects every image that lies wholly inside the band.
    void selectInside(const IntRect& band);
    // Brings an image to the front and makes it current.
    void bringToFront(int index);

    bool hasPrevious() const { return currentPage_ > 0; }
    bool hasNext() const { return currentPage_ < job_.pageCount() - 1; }
    bool previousPage();
    bool nextPage();
    // n images a page when 0 < n ≤ the images of the job; the first page shown.
    bool repaginate(int n);
    // An empty job, its first page current.
    void reset();
    // Leaving the page backward: pixels back in file orientation, new images
    // go to the page shown.
    void back();

private:
    IntRect previewRect(const ImageEntry& e) const;
    void setUpTracker(const ImageEntry& e);
    void selectOnly(int index);

    PrintJob& job_;
    PrinterMetrics metrics_;
    int currentPage_ = 0;
    int current_ = -1;
    std::vector<int> zOrder_;
    CImageTracker tracker_;
};

} // namespace plakora
