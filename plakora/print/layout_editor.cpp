/*
 * Edits a print layout page by page: which image is current, which are selected and where each one
 * lies. Entries keep position and size in dots, while the tracker holds the current image's
 * rectangle in preview pixels. Edits by field, fit or rotation change an entry and then call
 * applyGeometry, which places it, updates the tracker and passes shift and scale on to other
 * images; mouse drags enter through trackerChanged instead. current_ and zOrder_ hold indices into
 * the page's entries, so they must be renewed whenever entries are removed or the page changes.
 */
#include "plakora/print/layout_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plakora/print/layout_strings.h"
#include "plakora/print/strings.h"
#include "platform/message_box.h"

namespace plakora {

int fieldNameString(LayoutField field) {
    switch (field) {
    case LayoutField::Top: return kStrFieldTop;
    case LayoutField::Left: return kStrFieldLeft;
    case LayoutField::Height: return kStrFieldHeight;
    case LayoutField::Width: return kStrFieldWidth;
    case LayoutField::Scale: return kStrFieldScale;
    }
    return kStrFieldTop;
}

// Limits are in the measure ReadField gets after multiplying by its factor, so they can be
// compared directly. Only the scale limit depends on the image, through its full size.
double fieldLimit(LayoutField field, const PrinterMetrics& m, const ImageEntry& image) {
    switch (field) {
    case LayoutField::Top: return m.maxTop();
    case LayoutField::Left: return m.maxLeft();
    case LayoutField::Height:
    case LayoutField::Width: return m.maxSide();
    case LayoutField::Scale: return m.maxScale(image.fullWidth, image.fullHeight);
    }
    return 0;
}

// Only the first ten characters count, and text that is no number reads as 0, which editField
// refuses for a size or scale but accepts as a position. limitText is written only when the limit
// was exceeded.
double ReadField(LayoutField field, const std::string& text, Unit unit, const PrinterMetrics& m,
                 const ImageEntry& image, std::string* limitText) {
    std::string typed = text.substr(0, 10);
    const bool isScale = field == LayoutField::Scale;
    if (isScale && !typed.empty() && typed.back() == '%') {
        typed.pop_back();
    }
    const double factor = isScale ? m.scaleAt100() : m.unitFactor(unit);
    const double limit = fieldLimit(field, m, image);
    bool over = false;
    const double value = limitTyped(std::atof(typed.c_str()) * factor, limit, &over);
    if (over) {
        // The limit is turned back into the typed unit and cut to a whole number for the message:
        // a limit of 2950 with a factor of 100 is shown as 29.
        const int shown = factor != 0 ? static_cast<int>(limit / factor) : 0;
        platform::showMessage(kStrValueTooLarge,
                              formatText(layoutString(kStrValueTooLarge),
                                         layoutString(fieldNameString(field)), shown),
                              platform::MessageIcon::Error);
        if (limitText) {
            *limitText =
                isScale ? showValue(limit / factor, factor) + "%" : m.showLength(limit, unit);
        }
    }
    return value;
}

LayoutEditor::LayoutEditor(PrintJob& job) : job_(job) {}

void LayoutEditor::setMetrics(const PrinterMetrics& metrics) {
    metrics_ = metrics;
    tracker_.setUp(metrics.pageWidth, metrics.pageHeight, metrics.previewScaleX,
                   metrics.previewScaleY);
    if (ImageEntry* e = currentImage()) {
        setUpTracker(*e);
    }
}

// The pointer leads into the job's own page list, so it must be fetched again after anything that
// adds or removes pages.
PrintPage* LayoutEditor::page() {
    if (currentPage_ < 0 || currentPage_ >= job_.pageCount()) {
        return nullptr;
    }
    return &job_.pages()[static_cast<size_t>(currentPage_)];
}

ImageEntry* LayoutEditor::currentImage() {
    PrintPage* p = page();
    if (!p || current_ < 0 || current_ >= static_cast<int>(p->size())) {
        return nullptr;
    }
    return &p->entries()[static_cast<size_t>(current_)];
}

IntRect LayoutEditor::previewRect(const ImageEntry& e) const {
    return e.printRect(metrics_.previewScaleX, metrics_.previewScaleY);
}

// setRect takes the aspect from the entry's rectangle in whole preview pixels and forgets the
// remembered fitted one, so this has to run after a change of shape or of current image.
void LayoutEditor::setUpTracker(const ImageEntry& e) {
    tracker_.setUp(metrics_.pageWidth, metrics_.pageHeight, metrics_.previewScaleX,
                   metrics_.previewScaleY);
    tracker_.setRect(previewRect(e));
}

void LayoutEditor::resetTracker() {
    if (ImageEntry* e = currentImage()) {
        setUpTracker(*e);
    }
}

// The front of zOrder_ is the topmost image, and press searches from there. The index is removed
// before it is inserted so that it stays in the list once.
void LayoutEditor::bringToFront(int index) {
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), index), zOrder_.end());
    zOrder_.insert(zOrder_.begin(), index);
    current_ = index;
    if (ImageEntry* e = currentImage()) {
        setUpTracker(*e);
    }
}

void LayoutEditor::showPage() {
    job_.removeEmptyPages(currentPage_);
    PrintPage* p = page();
    zOrder_.clear();
    current_ = -1;
    if (!p) {
        return;
    }
    const int n = static_cast<int>(p->size());
    for (int i = 0; i < n; ++i) {
        zOrder_.push_back(i);
    }
    const double sx = metrics_.previewScaleX > 0 ? metrics_.previewScaleX : 1;
    std::vector<int> placed;
    for (int i = 0; i < n; ++i) {
        ImageEntry& e = p->entries()[static_cast<size_t>(i)];
        // A scale of -1 marks an image not yet laid out. These are cascaded by 10 preview pixels
        // per index: at 0.1 pixels per dot, the image with index 2 starts at 200 dots from the
        // left and top. Their indices are noted before assignUnsetScales deals with the mark.
        if (e.scale == -1.0) {
            e.left = e.top = i * 10 / sx;
            placed.push_back(i);
        }
    }
    job_.assignUnsetScales(currentPage_, metrics_.scaleAt100());
    // Each one goes to the front in turn, so the last one placed ends up topmost.
    for (int i : placed) {
        zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), i), zOrder_.end());
        zOrder_.insert(zOrder_.begin(), i);
    }
    for (int i = 0; i < n; ++i) {
        ImageEntry& e = p->entries()[static_cast<size_t>(i)];
        e.selected = 0;
        e.fitToMedia = 0;
        // applyGeometry works on the current image, so each entry is made current for its turn.
        // Others are not moved along, because every image is laid out by itself here; with the fit
        // flag just cleared, only centring can still change it.
        current_ = i;
        setUpTracker(e);
        applyGeometry(false);
    }
    if (!placed.empty()) {
        current_ = zOrder_.front();
    } else {
        bringToFront(0);
    }
    pullStraysIn();
    resetTracker();
}

// Covers every page of the job, not just the current one. An image starting beyond the right or
// bottom edge is brought back 20 preview pixels inside it, and each further stray on that page
// another 20: on a page 1000 dots wide at 0.1 pixels per dot, lefts become 800, then 600. The two
// directions are counted separately.
void LayoutEditor::pullStraysIn() {
    const double stepX = 20 / (metrics_.previewScaleX > 0 ? metrics_.previewScaleX : 1);
    const double stepY = 20 / (metrics_.previewScaleY > 0 ? metrics_.previewScaleY : 1);
    for (PrintPage& p : job_.pages()) {
        double nextLeft = metrics_.pageWidth - stepX;
        double nextTop = metrics_.pageHeight - stepY;
        for (ImageEntry& e : p.entries()) {
            if (e.left > metrics_.pageWidth) {
                e.left = nextLeft;
                nextLeft -= stepX;
            }
            if (e.top > metrics_.pageHeight) {
                e.top = nextTop;
                nextTop -= stepY;
            }
        }
    }
}

// Brings the current entry in line with its fit and centre flags. The shift this causes, not the
// one that led to the call, is what moves the other selected images.
void LayoutEditor::applyGeometry(bool moveOthers) {
    ImageEntry* e = currentImage();
    if (!e) {
        return;
    }
    DotRect r{e->left, e->top, e->left + e->width, e->top + e->height};
    const double sx = metrics_.previewScaleX > 0 ? metrics_.previewScaleX : 1;
    const double sy = metrics_.previewScaleY > 0 ? metrics_.previewScaleY : 1;
    const DotRect placed = FitAndCenter(r, e->fitToMedia != 0, e->centered != 0, metrics_.pageWidth,
                                        metrics_.pageHeight, CImageTracker::kMinSize / sx,
                                        CImageTracker::kMinSize / sy);
    const double dx = placed.left - r.left;
    const double dy = placed.top - r.top;
    e->left = placed.left;
    e->top = placed.top;
    e->width = placed.width();
    e->height = placed.height();
    // Both rectangles are set alike so that the next trackerChanged measures only movement made
    // after this point. The tracker's aspect and remembered rectangle stay as they were, which is
    // why callers follow with resetTracker when the shape may have changed.
    tracker_.rect = tracker_.previous = previewRect(*e);
    if (moveOthers) {
        moveAndScaleOthers(dx, dy);
    }
}

// Expects the current entry's width to be new and its scale still the old one; their difference is
// the change to pass on. It is added, not multiplied: when the current image goes from 0.5 to 0.6,
// another at 0.2 becomes 0.3. Afterwards the scale matches the width, so a repeated call passes on
// no further scaling.
void LayoutEditor::moveAndScaleOthers(double dx, double dy) {
    PrintPage* p = page();
    ImageEntry* cur = currentImage();
    if (!p || !cur || cur->fullWidth <= 0) {
        return;
    }
    const double newScale = cur->width / cur->fullWidth;
    const double delta = newScale - cur->scale;
    cur->scale = newScale;
    const bool several = p->hasSeveralSelected();
    const double sx = metrics_.previewScaleX, sy = metrics_.previewScaleY;
    for (int i = 0; i < static_cast<int>(p->size()); ++i) {
        if (i == current_) {
            continue;
        }
        ImageEntry& o = p->entries()[static_cast<size_t>(i)];
        // With several selected, only those follow. Otherwise every other image on the page may be
        // scaled, but only when proportional is set.
        if (several && !o.selected) {
            continue;
        }
        if (several || proportional) {
            const double candidate = o.scale + delta;
            const double w = o.fullWidth * candidate;
            const double h = o.aspect != 0 ? w / o.aspect : 0;
            // A change that would bring either side down to the tracker's smallest size is skipped
            // for that image, which still takes part in the shift below.
            if (w * sx > CImageTracker::kMinSize && h * sy > CImageTracker::kMinSize) {
                o.scale = candidate;
                o.width = w;
                o.height = h;
            }
        }
        if (o.selected) {
            o.left += dx;
            o.top += dy;
        }
    }
}

void LayoutEditor::trackerChanged() {
    ImageEntry* e = currentImage();
    if (!e) {
        return;
    }
    double dxDots = 0, dyDots = 0;
    if (e->selected) {
        const IntRect& n = tracker_.rect;
        const IntRect& o = tracker_.previous;
        const int dx = n.left - o.left;
        const int dy = n.top - o.top;
        // The size changes by what the right side moved beyond the left one. Dragging the left
        // handle 20 pixels outwards gives dx = -20 and an unmoved right side, so the width grows
        // by 20 pixels, converted to dots; a plain move gives 0.
        e->width += (n.right - o.right - dx) / metrics_.previewScaleX;
        e->height += (n.bottom - o.bottom - dy) / metrics_.previewScaleY;
        dxDots = dx / metrics_.previewScaleX;
        dyDots = dy / metrics_.previewScaleY;
        e->left += dxDots;
        e->top += dyDots;
        // Without this the next mouse move would apply the same distance again.
        tracker_.previous = n;
    }
    moveAndScaleOthers(dxDots, dyDots);
}

bool LayoutEditor::key(LayoutKey k, bool shift) {
    PrintPage* p = page();
    ImageEntry* cur = currentImage();
    if (!p || !cur) {
        return false;
    }
    const double sx = metrics_.previewScaleX, sy = metrics_.previewScaleY;
    const int pixels = shift ? 10 : 1;
    bool changed = false;
    // The current image reacts to the keys even when it is not selected.
    auto movable = [&](int i) {
        return i == current_ || p->entries()[static_cast<size_t>(i)].selected;
    };
    switch (k) {
    case LayoutKey::Tab: {
        const int next = (current_ + 1) % static_cast<int>(p->size());
        // The selection travels with Tab only if the current image had it; otherwise just the
        // current image changes. After the last image the count wraps to the first.
        if (cur->selected) {
            cur->selected = 0;
            p->entries()[static_cast<size_t>(next)].selected = 1;
        }
        bringToFront(next);
        changed = true;
        break;
    }
    case LayoutKey::Left:
    case LayoutKey::Up:
    case LayoutKey::Right:
    case LayoutKey::Down:
        for (int i = 0; i < static_cast<int>(p->size()); ++i) {
            if (!movable(i)) {
                continue;
            }
            ImageEntry& e = p->entries()[static_cast<size_t>(i)];
            // The limit is tested before the step, and the largest step equals it. At 0.1 pixels
            // per dot, an image whose right edge is at 150 dots passes the limit of 100, moves 100
            // with shift and still reaches 50 dots into the page.
            if (k == LayoutKey::Left && e.width + e.left > 10 / sx) {
                e.left -= pixels / sx;
                changed = true;
            } else if (k == LayoutKey::Up && e.height + e.top > 10 / sy) {
                e.top -= pixels / sy;
                changed = true;
            } else if (k == LayoutKey::Right && e.left < metrics_.pageWidth - 10 / sx) {
                e.left += pixels / sx;
                changed = true;
            } else if (k == LayoutKey::Down && e.top < metrics_.pageHeight - 10 / sy) {
                e.top += pixels / sy;
                changed = true;
            }
        }
        break;
    case LayoutKey::Plus:
    case LayoutKey::Minus: {
        const double sign = k == LayoutKey::Plus ? 1 : -1;
        for (int i = 0; i < static_cast<int>(p->size()); ++i) {
            if (!movable(i)) {
                continue;
            }
            ImageEntry& e = p->entries()[static_cast<size_t>(i)];
            if (e.fullHeight <= 0) {
                continue;
            }
            // The step is counted in height, and the width follows the full image's proportions:
            // at 0.1 pixels per dot one pixel is 10 dots of height, and 15 of width for a 3000 by
            // 2000 image.
            const double step = pixels / sy;
            const double h = e.height + sign * step;
            const double w = e.width + sign * step * e.fullWidth / e.fullHeight;
            // Never shrunk below the tracker's smallest size.
            if (sign < 0 &&
                (w * sx <= CImageTracker::kMinSize || h * sy <= CImageTracker::kMinSize)) {
                continue;
            }
            // The stored scale is deliberately left old, since applyGeometry below finds the
            // change by comparing it with the new width.
            e.height = h;
            e.width = w;
            changed = true;
        }
        break;
    }
    // Returns at once because deleteImages chooses the new current image and sets up its tracker
    // itself.
    case LayoutKey::Delete: deleteImages(); return true;
    case LayoutKey::SelectAll:
        p->setSelectedAll(true);
        changed = true;
        break;
    }
    if (changed && currentImage()) {
        applyGeometry();
        resetTracker();
    }
    return changed;
}

// Removes the current image and, when several are selected, goes on round the page from one
// selected image to the next. When none is left to go on to, the page has no current image.
void LayoutEditor::deleteImages() {
    PrintPage* p = page();
    if (!p || !currentImage()) {
        return;
    }
    const bool several = p->hasSeveralSelected();
    while (!p->empty()) {
        auto& entries = p->entries();
        const int n = static_cast<int>(entries.size());
        int next = -1;
        for (int step = 1; step < n; ++step) {
            const int i = (current_ + step) % n;
            if (!several || entries[static_cast<size_t>(i)].selected) {
                next = i;
                break;
            }
        }
        // The pixels are freed while current_ still names this entry; after the erase the same
        // index belongs to the following one.
        entries[static_cast<size_t>(current_)].freePixelsAndPreview();
        entries.erase(entries.begin() + current_);
        zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), current_), zOrder_.end());
        // Every index above the erased one drops by one, in zOrder_ and in next. Erasing entry 1
        // with next at 3 makes next 2, while a next that wrapped round to 0 stays.
        for (int& z : zOrder_) {
            if (z > current_) {
                --z;
            }
        }
        if (next < 0) {
            current_ = -1;
            break;
        }
        if (next > current_) {
            --next;
        }
        bringToFront(next);
        if (!entries[static_cast<size_t>(next)].selected) {
            break;
        }
    }
    // showPage has the job remove the empty page and sets up the one now at the current position.
    if (p->empty()) {
        showPage();
        shownPage = currentPage_;
    }
}

void LayoutEditor::rotate(bool clockwise) {
    PrintPage* p = page();
    ImageEntry* e = currentImage();
    if (arranging || !p || !e) {
        return;
    }
    // A selected image turns together with the whole selection; an unselected one turns alone.
    if (e->selected) {
        p->rotateSelected(clockwise);
        for (ImageEntry& o : p->entries()) {
            if (o.selected) {
                o.freePreview();
            }
        }
    } else if (e->rotate(clockwise)) {
        // Counted in quarter turns from 0 to 3. Adding 3 stands for one turn back and avoids a
        // negative remainder: 0 becomes 3. The count changes only when rotate reports success.
        e->rotation = (e->rotation + (clockwise ? 1 : 3)) % 4;
    }
    e->freePreview();
    applyGeometry();
    resetTracker();
}

void LayoutEditor::setCentered(bool on) {
    PrintPage* p = page();
    ImageEntry* e = currentImage();
    if (!p || !e) {
        return;
    }
    if (!p->hasSeveralSelected()) {
        if (on) {
            e->centerSavedTop = e->top;
            e->centerSavedLeft = e->left;
            e->centered = 1;
        } else {
            if (!arranging && e->centerSavedTop >= 0) {
                e->top = e->centerSavedTop;
                e->left = e->centerSavedLeft;
            }
            // The flag must be cleared before applyGeometry, which would otherwise centre the
            // image again and undo the restored position.
            e->centered = 0;
        }
        applyGeometry();
    } else if (on) {
        // A group is centred once by moving its entries, without setting their centred flags. Only
        // groupCentred records it, and a new press on an unselected image or a rubber band clears
        // that.
        p->saveSelectedPositions();
        p->centerSelected(metrics_.pageWidth, metrics_.pageHeight);
        groupCentred = true;
    } else {
        if (!arranging) {
            p->restoreSelectedPositions();
        }
        groupCentred = false;
    }
    resetTracker();
}

void LayoutEditor::setFit(bool on) {
    PrintPage* p = page();
    ImageEntry* e = currentImage();
    if (!p || !e) {
        return;
    }
    // Size, rotation and positions are saved before the flag is set, because applyGeometry
    // overwrites the entry as soon as it is fitted.
    if (on) {
        e->fitSavedWidth = e->width;
        e->fitSavedHeight = e->height;
        e->fitSavedRotation = e->rotation;
        p->saveSelectedPositions();
        e->fitToMedia = 1;
    } else {
        if (!arranging && e->fitSavedWidth > 0) {
            // After an odd number of quarter turns since the fit, the saved sides are swapped: 300
            // by 200 saved at rotation 0 comes back as 200 by 300 at rotation 1. The scale needs
            // no saving, as applyGeometry derives it from the width.
            const bool turned = (e->rotation - e->fitSavedRotation) % 2 != 0;
            e->width = turned ? e->fitSavedHeight : e->fitSavedWidth;
            e->height = turned ? e->fitSavedWidth : e->fitSavedHeight;
            p->restoreSelectedPositions();
        }
        e->fitToMedia = 0;
    }
    applyGeometry();
    resetTracker();
}

std::string LayoutEditor::fieldText(LayoutField field) const {
    const PrintPage& p = job_.pages()[static_cast<size_t>(
        std::clamp(currentPage_, 0, std::max(0, job_.pageCount() - 1)))];
    if (current_ < 0 || current_ >= static_cast<int>(p.size())) {
        return {};
    }
    const ImageEntry& e = p.entries()[static_cast<size_t>(current_)];
    // units is read here in the order top, left, height, width, and in editField by the field's
    // enum value, so both orders have to agree.
    switch (field) {
    case LayoutField::Top: return metrics_.showLength(e.top, units[0]);
    case LayoutField::Left: return metrics_.showLength(e.left, units[1]);
    case LayoutField::Height: return metrics_.showLength(e.height, units[2]);
    case LayoutField::Width: return metrics_.showLength(e.width, units[3]);
    case LayoutField::Scale: return metrics_.showScale(e.scale);
    }
    return {};
}

// A refused size or scale returns false before the entry is touched. An accepted value can still
// be changed by applyGeometry: a centred image, for example, does not keep a typed left or top.
bool LayoutEditor::editField(LayoutField field, const std::string& text, std::string* rewrite) {
    ImageEntry* e = currentImage();
    if (arranging || !e) {
        return false;
    }
    // Scale has no unit of length; ReadField ignores the one passed for it.
    const Unit unit = field == LayoutField::Scale ? Unit::Points : units[static_cast<int>(field)];
    std::string limited;
    const double value = ReadField(field, text, unit, metrics_, *e, &limited);
    if (rewrite) {
        *rewrite = limited;
    }
    switch (field) {
    case LayoutField::Width:
        if (value <= 0) {
            return false;
        }
        e->width = value;
        e->height = e->aspect != 0 ? value / e->aspect : e->height;
        if (e->fullWidth > 0) {
            e->scale = e->width / e->fullWidth;
        }
        break;
    case LayoutField::Height:
        if (value <= 0) {
            return false;
        }
        e->height = value;
        e->width = value * e->aspect;
        if (e->fullWidth > 0) {
            e->scale = e->width / e->fullWidth;
        }
        break;
    case LayoutField::Left: e->left = value; break;
    case LayoutField::Top: e->top = value; break;
    case LayoutField::Scale: {
        // ReadField has already multiplied the number by scaleAt100, so dividing by 100 gives the
        // scale. If that factor were 2, typing 50 would give 100 and a scale of 1.
        double scale = value / 100;
        if (scale > 1000) {
            scale = 1000;
            if (rewrite) {
                *rewrite = metrics_.showScale(scale);
            }
        }
        if (scale <= 0) {
            return false;
        }
        e->scale = scale;
        e->width = e->fullWidth * scale;
        e->height = e->fullHeight * scale;
        break;
    }
    }
    applyGeometry();
    return true;
}

// Requires a current page and an index within it, as neither is checked.
void LayoutEditor::selectOnly(int index) {
    PrintPage* p = page();
    p->setSelectedAll(false);
    p->entries()[static_cast<size_t>(index)].selected = 1;
}

// Selected images are tried first, front to back and with their handles, so a handle lying over
// another image still works and a press inside a group keeps the group selected for dragging. Only
// then is the selection cleared, unless ctrl is held, and the topmost image under the point
// picked. A press that hits nothing starts a rubber band.
LayoutEditor::PressResult LayoutEditor::press(int x, int y, bool ctrl) {
    PrintPage* p = page();
    PressResult result;
    if (!p || p->empty()) {
        return result;
    }
    // A handle or the inside of a selected image's tracker: move or resize it.
    for (int i : std::vector<int>(zOrder_)) {
        ImageEntry& e = p->entries()[static_cast<size_t>(i)];
        if (!e.selected) {
            continue;
        }
        CImageTracker probe;
        probe.setRect(previewRect(e));
        const TrackerHit hit = probe.hitTest(x, y);
        if (hit != TrackerHit::None) {
            bringToFront(i);
            return {Press::Track, hit};
        }
    }
    if (!ctrl) {
        p->setSelectedAll(false);
    }
    for (int i : std::vector<int>(zOrder_)) {
        ImageEntry& e = p->entries()[static_cast<size_t>(i)];
        const IntRect r = previewRect(e);
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
            e.selected = 1;
            groupCentred = false;
            bringToFront(i);
            const TrackerHit hit = tracker_.hitTest(x, y);
            // The test above includes the right and bottom edges while hitTest leaves them out, so
            // a point exactly on such an edge may hit nothing there and then counts as the inside.
            return {Press::Track, hit == TrackerHit::None ? TrackerHit::Middle : hit};
        }
    }
    groupCentred = false;
    return {Press::RubberBand, TrackerHit::None};
}

void LayoutEditor::pressOutside() {
    if (PrintPage* p = page()) {
        p->setSelectedAll(false);
    }
    resetTracker();
}

void LayoutEditor::selectInside(const IntRect& band) {
    PrintPage* p = page();
    if (!p) {
        return;
    }
    // The band may have been drawn in any direction, so its sides are put in order first. Only
    // images lying wholly inside are selected, in addition to those selected already.
    const IntRect b{std::min(band.left, band.right), std::min(band.top, band.bottom),
                    std::max(band.left, band.right), std::max(band.top, band.bottom)};
    for (ImageEntry& e : p->entries()) {
        const IntRect r = previewRect(e);
        if (r.left >= b.left && r.top >= b.top && r.right <= b.right && r.bottom <= b.bottom) {
            e.selected = 1;
        }
    }
    groupCentred = false;
}

bool LayoutEditor::previousPage() {
    if (!hasPrevious()) {
        return false;
    }
    // The previews are freed while currentPage_ still points at the page being left.
    page()->freePreviews();
    --currentPage_;
    showPage();
    shownPage = currentPage_;
    return true;
}

bool LayoutEditor::nextPage() {
    if (!hasNext()) {
        return false;
    }
    page()->freePreviews();
    ++currentPage_;
    showPage();
    shownPage = currentPage_;
    return true;
}

// Accepts from 1 up to the total number of images per page, and starts again at the first page
// because the old page index means nothing after the images are redistributed.
bool LayoutEditor::repaginate(int n) {
    if (n <= 0 || n > job_.totalImages()) {
        return false;
    }
    job_.repaginate(n);
    currentPage_ = 0;
    showPage();
    shownPage = currentPage_;
    return true;
}

void LayoutEditor::reset() {
    job_.clear();
    currentPage_ = 0;
    shownPage = 0;
    current_ = -1;
    zOrder_.clear();
}

void LayoutEditor::back() {
    job_.applyStoredRotations(false);
    job_.setInsertionPage(currentPage_);
}

} // namespace plakora
